/*
 * Mirrors playback to the system's media session over a method channel and brings its buttons back
 * to the player. Outgoing calls carry the track state, a lyric line or a clear request; their
 * failures are logged and swallowed, so playback code needn't handle them. Incoming button presses
 * go through the handler installed by bind(), which looks up the matching callback by name.
 */
#include "core/platform/system_media_session.h"

#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/util/log.h"

namespace vt {

namespace {
const QString kTag = QStringLiteral("[Tunora]");
}

// The channel is a child of this object and is deleted with it.
SystemMediaSession::SystemMediaSession(MessengerEnd* end, QObject* parent)
    : QObject(parent)
    , m_channel(new MethodChannel(kChannel, end, this))
{
}

SystemMediaSession::~SystemMediaSession() = default;

OwnedTask<> SystemMediaSession::update(MediaSessionState state)
{
    // The map is built before the call suspends and holds the whole state, so one update doesn't
    // depend on an earlier one.
    QVariantMap args {
        { QStringLiteral("title"), state.title },
        { QStringLiteral("artist"), state.artist },
        { QStringLiteral("album"), state.album },
        { QStringLiteral("cover"), state.cover },
        { QStringLiteral("playing"), state.playing },
        { QStringLiteral("position"), state.position },
        { QStringLiteral("duration"), state.duration },
    };
    try {
        const QString method = QStringLiteral("update");
        const QVariant answer = co_await m_channel->invokeMethod(method, args);
        // Only a real boolean true counts as accepted. A null, a number or a string is logged as
        // no session, though nothing is thrown.
        if (!(answer.typeId() == QMetaType::Bool && answer.toBool())) {
            log::line(kTag
                + QStringLiteral(" 系统那边没给媒体会话（这台机器上没有那张「正在播放」卡片）"));
        }
    } catch (const std::exception& e) {
        log::line(kTag + QStringLiteral(" 系统媒体会话没更新上（不影响播放）：")
            + QString::fromUtf8(e.what()));
    }
}

OwnedTask<> SystemMediaSession::clear()
{
    try {
        const QString method = QStringLiteral("clear");
        const QVariant none;
        // The answer is ignored here and in lyric(); only an exception leaves a trace in the log.
        co_await m_channel->invokeMethod(method, none);
    } catch (const std::exception& e) {
        log::line(kTag + QStringLiteral(" 系统媒体会话没更新上（不影响播放）：")
            + QString::fromUtf8(e.what()));
    }
}

OwnedTask<> SystemMediaSession::lyric(QString line)
{
    try {
        const QString method = QStringLiteral("lyric");
        const QVariantMap args { { QStringLiteral("line"), line } };
        co_await m_channel->invokeMethod(method, args);
    } catch (const std::exception& e) {
        log::line(kTag + QStringLiteral(" 系统媒体会话没更新上（不影响播放）：")
            + QString::fromUtf8(e.what()));
    }
}

void SystemMediaSession::bind(Buttons buttons)
{
    // A later bind() replaces the whole set, so a callback left empty in the new set no longer
    // answers its button.
    m_buttons = std::move(buttons);
    // The handler holds a guarded pointer, so a call arriving after this object is gone finds null
    // instead of a dangling address.
    QPointer<SystemMediaSession> self(this);
    m_channel->setSyncMethodCallHandler([self](const MethodCall& call) {
        // Other methods are also answered with success, so the host gets no error for a call that
        // is not handled here.
        if (!self || call.method != u"media_button") {
            return MethodResult::success();
        }
        // Arguments that are not a map give an empty name, which matches no button.
        const QString button = call.arguments.typeId() == QMetaType::QVariantMap
            ? call.arguments.toMap().value(QStringLiteral("button")).toString()
            : QString();
        log::line(kTag + QStringLiteral(" 系统那颗键：") + button);
        const Buttons& b = self->m_buttons;
        // Points at the stored callback instead of copying it; "next" selects b.next, and an
        // unknown name such as "stop" gives null.
        const std::function<void()>* target = button == u"play" ? &b.play
            : button == u"pause"                                ? &b.pause
            : button == u"next"                                 ? &b.next
            : button == u"previous"                             ? &b.previous
                                                                : nullptr;
        // The first test covers unknown buttons, the second a known button without a callback;
        // calling an empty std::function would throw.
        if (target && *target) {
            (*target)();
        }
        return MethodResult::success();
    });
}

} // namespace vt
