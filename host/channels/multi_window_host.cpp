/*
 * Serves the multi-window method calls from one map of child entries keyed by id. handle chooses
 * the operation by method name: create adds an entry and passes the new window to the start
 * callback, while list, show and invoke work on the entries already there. Windows are held
 * through guarded pointers, so one destroyed elsewhere reads as null; create and list first drop
 * such entries, and the other lookups test for null.
 */
#include "channels/multi_window_host.h"

#include "channels/arguments.h"
#include "platform/host_log.h"

#include "core/channel/messenger.h"

namespace vt::host {

namespace {

const QString kBadArgs = QStringLiteral("bad_args");

// When numberArg yields no number the id becomes 0. Child ids start at 1, so show then finds no
// window, while invoke takes 0 as the main window.
qint64 idArg(const QVariant& args)
{
    return qint64(numberArg(args.toMap().value(QStringLiteral("id"))).value_or(0));
}

} // namespace

MultiWindowHost::MultiWindowHost(StartChild start, QObject* parent)
    : QObject(parent)
    , m_start(std::move(start))
{
}

MultiWindowHost::~MultiWindowHost()
{
    // The windows (and their engines) go with the component that made them.
    for (auto& [id, child] : m_children) {
        delete child.window.data();
    }
}

// The call is taken by value, so it lives in the coroutine's own frame. The reference m below
// stays valid for that reason.
QCoro::Task<MethodResult> MultiWindowHost::handle(MethodCall call)
{
    const QString& m = call.method;
    if (m == u"create") {
        co_return create(call.arguments);
    }
    if (m == u"list") {
        co_return list();
    }
    if (m == u"show") {
        co_return show(call.arguments);
    }
    if (m == u"invoke") {
        co_return co_await invoke(call.arguments);
    }
    co_return MethodResult::notImplemented();
}

// A window destroyed since the last prune is skipped but its entry stays, as this method is const.
// Ids come out ascending, the map's own order.
QList<qint64> MultiWindowHost::liveIds() const
{
    QList<qint64> ids;
    for (const auto& [id, child] : m_children) {
        if (child.window) {
            ids << id;
        }
    }
    return ids;
}

QQuickWindow* MultiWindowHost::window(qint64 id) const
{
    const auto it = m_children.find(id);
    return it == m_children.end() ? nullptr : it->second.window.data();
}

MethodResult MultiWindowHost::create(const QVariant& args)
{
    const QString launchArg = stringArg(args.toMap().value(QStringLiteral("arg")));
    if (!isMap(args) || launchArg.isEmpty()) {
        return MethodResult::error(kBadArgs, QStringLiteral("create 需要一个 {arg}"));
    }
    prune();
    // Hidden until its engine has sized and placed it.
    auto* window = new QQuickWindow;
    window->setFlag(Qt::Window);
    auto* messenger = new Messenger(window);
    const qint64 id = m_nextId++;
    // Stored before the start callback runs, so window(id) and liveIds() already find the child
    // while its engine is being started.
    m_children[id] = Child { window, messenger, launchArg };
    if (m_start) {
        m_start(window, messenger, launchArg);
    }
    return MethodResult::success(id);
}

MethodResult MultiWindowHost::list()
{
    prune();
    QVariantList out;
    for (const auto& [id, child] : m_children) {
        out << QVariantMap { { QStringLiteral("id"), id },
            { QStringLiteral("arg"), child.launchArg } };
    }
    return MethodResult::success(out);
}

MethodResult MultiWindowHost::show(const QVariant& args)
{
    // An unknown id and a destroyed window both give null here, and both are answered with a
    // successful false rather than an error.
    QQuickWindow* target = window(idArg(args));
    if (!target) {
        return MethodResult::success(false);
    }
    if (target->windowStates().testFlag(Qt::WindowMinimized)) {
        // Only the minimised bit is cleared, so a window that was also maximised keeps that state.
        target->setWindowStates(target->windowStates() & ~Qt::WindowMinimized);
    }
    target->show();
    target->raise();
    target->requestActivate();
    return MethodResult::success(true);
}

QCoro::Task<MethodResult> MultiWindowHost::invoke(QVariant args)
{
    const QVariantMap map = args.toMap();
    const QString channel = stringArg(map.value(QStringLiteral("channel")));
    const QVariant message = map.value(QStringLiteral("message"));
    // The type must match exactly: toByteArray would also convert a string, and the message has to
    // arrive as encoded bytes.
    if (!isMap(args) || channel.isEmpty() || message.typeId() != QMetaType::QByteArray) {
        co_return MethodResult::error(
            kBadArgs, QStringLiteral("invoke 需要一个 {id, channel, message}"));
    }
    const qint64 id = idArg(args);
    QPointer<MessengerEnd> end;
    if (id == kMainWindowId) {
        end = m_main ? m_main->host() : nullptr;
    } else {
        const auto it = m_children.find(id);
        if (it == m_children.end() || !it->second.window || !it->second.messenger) {
            co_return MethodResult::error(
                QStringLiteral("CHANNEL_NOT_FOUND"), QStringLiteral("没有这扇窗：") + channel);
        }
        // The child engine's own end answers; the host end sends to it.
        end = it->second.messenger->host();
    }
    if (!end) {
        co_return MethodResult::error(
            QStringLiteral("CHANNEL_NOT_FOUND"), QStringLiteral("没有这扇窗：") + channel);
    }
    const QByteArray bytes = message.toByteArray();
    const std::optional<QByteArray> reply = co_await end->send(channel, bytes);
    // No value means that nothing answered on that channel. A reply of zero bytes is still a value
    // and counts as success.
    if (!reply) {
        co_return MethodResult::error(
            QStringLiteral("NO_HANDLER"), QStringLiteral("这扇窗没接这条线：") + channel);
    }
    co_return MethodResult::success(*reply);
}

void MultiWindowHost::prune()
{
    // The loop header has no increment because erase already returns the next entry; stepping on
    // from an erased iterator would be undefined.
    for (auto it = m_children.begin(); it != m_children.end();) {
        it = it->second.window ? std::next(it) : m_children.erase(it);
    }
}

} // namespace vt::host
