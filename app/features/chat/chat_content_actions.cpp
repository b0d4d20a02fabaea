/*
 * Turns taps on message rows into actions: a row number is checked against the list model, the
 * message's form picks the branch, and the branch pushes a route, drives the voice player, calls
 * another service or emits a signal for the page to show a sheet. Files take two steps, with the
 * sheet's pick coming back through openFileAs() and matched by the message's local id. Work that
 * has to wait runs in coroutines that hold their own copy of the message, because the model's rows
 * can change meanwhile.
 */
#include "features/chat/chat_content_actions.h"

#include "core/audio/voice_player.h"
#include "core/format/call_duration.h"
#include "core/format/media_format.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/message_actions/message_actions.h"
#include "domain/message_actions/message_payloads.h"
#include "features/chat/chat_action_seams.h"
#include "features/chat/message_list_model.h"
#include "features/chat/shared_card_opener.h"

#include <QFileInfo>
#include <QUrl>

namespace vt {

namespace {

const QString kChatContentActionsTag = QStringLiteral("[聊天]");

QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// The services and the model are kept as references, so they must outlive this object. startCall
// may be empty, and a tap on a one-to-one call record then does nothing.
ChatContentActions::ChatContentActions(Services services, const MessageListModel& model,
    std::function<void(int kind)> startCall, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_model(model)
    , m_startCall(std::move(startCall))
{
    // playingVoice() reads straight from the player, so forwarding the player's signal is what
    // makes QML bindings read it again.
    connect(&m_services.voice, &VoicePlayerNotifier::playingUrlChanged, this,
        &ChatContentActions::playingVoiceChanged);
}

QString ChatContentActions::me() const
{
    return m_services.session.userId();
}

QString ChatContentActions::playingVoice() const
{
    return m_services.voice.playingUrl();
}

void ChatContentActions::toast(const char* key)
{
    m_services.notices.toast(m_services.i18n.t(QString::fromLatin1(key)));
}

// Titles and subtitles are translation keys, not shown text. A file that is not audio gets "local"
// and then "online"; an audio file gets "online" alone.
QVariantList ChatContentActions::filePreviewOptions(const QString& extension)
{
    const auto option = [](const char* choice, const char* title, const char* subtitle) {
        return QVariantMap { { QStringLiteral("choice"), QString::fromLatin1(choice) },
            { QStringLiteral("title"), QString::fromLatin1(title) },
            { QStringLiteral("subtitle"), QString::fromLatin1(subtitle) } };
    };
    QVariantList options;
    // Audio plays from its address only.
    if (!MessageActions::isAudioFile(extension)) {
        options << option("local", "message.localPreview", "message.download");
    }
    options << option("online", "message.onlinePreview", "message.normalFile");
    return options;
}

QStringList ChatContentActions::picturesOf(const QList<Message>& newestFirst, const QString& me)
{
    QStringList pictures;
    // The list runs newest first, so walking it backwards gives the viewer its oldest-first order.
    // With C, B, A in the list and B withdrawn, the result is A, C.
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it) {
        if (it->isUndo() == 1 || (it->type() != u"image" && it->type() != u"emoji")) {
            continue;
        }
        const QString url = mediaUrlOf(*it, me);
        if (!url.isEmpty()) {
            pictures << url;
        }
    }
    return pictures;
}

// Rows outside the model are ignored, and so is a form that matches none of the branches. Payloads
// without an address end their branch without any message to the user.
void ChatContentActions::open(int row)
{
    if (row < 0 || row >= m_model.count()) {
        return;
    }
    const Message& message = m_model.messageAt(row);
    const QString form = MessageListModel::formOf(message);
    if (form == u"image" || form == u"emoji") {
        openPictures(message);
    } else if (form == u"video") {
        openVideo(message);
    } else if (form == u"voice") {
        const QString url = voicePayloadOf(message, me()).url;
        // An empty address must not reach toggle(), because the player uses the address to tell
        // which clip is playing and "" stands for none.
        if (!url.isEmpty()) {
            m_services.voice.toggle(url);
        }
    } else if (form == u"file") {
        const FilePayload file = filePayloadOf(message, me());
        if (file.url.isEmpty()) {
            return;
        }
        const QString title = file.name.isEmpty()
            ? m_services.i18n.t(QStringLiteral("message.filePreview"))
            : file.name;
        // The local id travels with the request instead of the row, since new messages can shift
        // the rows while the sheet is open.
        Q_EMIT filePreviewRequested(
            message.localId().value_or(-1), title, filePreviewOptions(file.extension));
    } else if (form == u"location") {
        openLocation(message);
    } else if (form == u"contact") {
        openContact(message);
    } else if (form == u"webrtc") {
        const CallPayload call = callPayloadOf(message);
        if (call.groupCall) {
            spawn(
                showGroupCallRecord(message), kChatContentActionsTag, QStringLiteral("群通话记录"));
        } else if (m_startCall) {
            // Only type 1 starts a video call; any other value falls back to 0, a voice call.
            m_startCall(call.type == 1 ? 1 : 0);
        }
    } else if (form == u"tunora") {
        m_services.cards.openMusic(message);
    } else if (form == u"news") {
        m_services.cards.openNews(message);
    }
}

// Sends one's own avatar to the profile page and anyone else's to the contact page, adding the
// group id only for a group message. A message without a sender id does nothing.
void ChatContentActions::openSender(int row)
{
    if (row < 0 || row >= m_model.count()) {
        return;
    }
    const Message& message = m_model.messageAt(row);
    const QString sender = message.fromUserId();
    if (sender.isEmpty()) {
        return;
    }
    if (message.isMine(me())) {
        m_services.router.push(QStringLiteral("/mine/profile"));
        return;
    }
    QString location = QStringLiteral("/contacts/detail?id=") + encoded(sender);
    if (message.isGroup() == 1) {
        location += QStringLiteral("&group_id=") + encoded(message.conversationId());
    }
    m_services.router.push(location);
}

// Takes the message by value because the lookup suspends, and a reference into the model could be
// stale afterwards. If the conversation is no longer stored, no sheet is requested.
OwnedTask<> ChatContentActions::showGroupCallRecord(Message message)
{
    const QString id = message.conversationId();
    const std::optional<Conversation> conversation = co_await m_services.conversations.find(id);
    if (!conversation) {
        co_return;
    }
    const CallPayload call = callPayloadOf(message);
    // Asked after the lookup, so the sheet shows whether a call is running now and not when the
    // tap came.
    const bool live = m_services.groupCallPresence.liveIn(id).has_value();
    const QVariantMap record {
        { QStringLiteral("conversationId"), id },
        { QStringLiteral("groupName"), outside::shownName(conversation->displayName()) },
        { QStringLiteral("duration"), format::formatCallRecordDuration(call.callTime) },
        { QStringLiteral("live"), live },
        { QStringLiteral("participants"), int(call.participants) },
    };
    Q_EMIT groupCallRecordRequested(record);
}

void ChatContentActions::joinGroupCall(const QString& conversationId, const QString& groupName)
{
    m_services.seams.joinGroupCall(conversationId, groupName);
}

// Copies the loaded window out of the model, lets picturesOf() put it in viewing order and opens
// the viewer at the tapped address. Only loaded rows are included, not the whole history.
void ChatContentActions::openPictures(const Message& message)
{
    const QString url = mediaUrlOf(message, me());
    if (url.isEmpty()) {
        return;
    }
    QList<Message> window;
    window.reserve(m_model.count());
    for (int i = 0; i < m_model.count(); ++i) {
        window << m_model.messageAt(i);
    }
    const QStringList pictures = picturesOf(window, me());
    // The position is found by address, so when one picture was sent twice the viewer starts at
    // its older copy. A withdrawn picture is not in the list and gives -1, which opens nothing.
    const auto index = pictures.indexOf(url);
    if (index < 0) {
        return;
    }
    m_services.router.push(QStringLiteral("/media/image"),
        QVariantMap { { QStringLiteral("images"), pictures },
            { QStringLiteral("initialIndex"), int(index) } });
}

void ChatContentActions::openVideo(const Message& message)
{
    const QString url = videoPayloadOf(message, me()).url;
    if (url.isEmpty()) {
        return;
    }
    m_services.router.push(QStringLiteral("/media/video?url=%1&fileName=%2")
                               .arg(encoded(url), encoded(messageFileNameOf(message))));
}

void ChatContentActions::openLocation(const Message& message)
{
    const LocationPayload place = locationPayloadOf(message);
    // Both coordinates at 0 count as a message without a place; a single 0 is still a valid
    // position on the equator or the prime meridian.
    if (place.latitude == 0 && place.longitude == 0) {
        toast("common.noData");
        return;
    }
    const QString url = MessageActions::mapUrlOf({}, place.latitude, place.longitude);
    if (!m_services.saver.openUrl(url)) {
        toast("network.error");
    }
}

void ChatContentActions::openContact(const Message& message)
{
    const QString id = contactCardTargetId(message);
    if (id.isEmpty()) {
        log::line(kChatContentActionsTag + QStringLiteral(" 这张名片没带 id，跳不了资料页"));
        return;
    }
    m_services.router.push(QStringLiteral("/contacts/detail?id=") + encoded(id));
}

// Looks the message up again by local id, so a pick made after the message left the window does
// nothing. The row is copied into the coroutine's parameter before the search returns.
void ChatContentActions::openFileAs(qint64 key, const QString& choice)
{
    for (int i = 0; i < m_model.count(); ++i) {
        const Message& message = m_model.messageAt(i);
        if (message.localId().value_or(-1) == key) {
            spawn(openFileNow(message, choice), kChatContentActionsTag);
            return;
        }
    }
}

// Runs the pick in order: hand the address to the system for "online", or check the type, download
// and open the saved copy for "local". Every failure past the first check ends in a toast.
OwnedTask<> ChatContentActions::openFileNow(Message message, QString choice)
{
    const FilePayload file = filePayloadOf(message, me());
    if (file.url.isEmpty() || (choice != u"local" && choice != u"online")) {
        co_return;
    }
    // Audio takes this way even when "local" was picked, in line with the sheet, which does not
    // offer "local" for it.
    if (choice == u"online" || MessageActions::isAudioFile(file.extension)) {
        if (!m_services.saver.openUrl(file.url)) {
            toast("network.error");
        }
        co_return;
    }
    // Checked before the download, so a type that cannot be previewed costs no transfer.
    if (!MessageActions::supportsLocalPreview(file.extension)) {
        toast("message.fileNotSupport");
        co_return;
    }
    toast("message.fileLoading");
    const QString name = file.name.isEmpty() ? format::fileNameFromUrl(file.url) : file.name;
    try {
        const QString path = co_await m_services.saver.download(file.url, name);
        // The file opener picks a program by the saved file's own extension (or by its
        // content when it has none): that one must be the type allowed above.
        const QString savedExtension = QFileInfo(path).suffix().toLower();
        // The suffix is lowered, so "report.PDF" compares as "pdf" and file.extension has to be
        // lower case to match. On a mismatch the short circuit keeps openLocalFile() from being
        // called.
        if (savedExtension != file.extension || !m_services.saver.openLocalFile(path)) {
            toast("message.fileNotSupport");
        }
    } catch (const std::exception& e) {
        log::line(kChatContentActionsTag + QStringLiteral(" 文件下载失败：")
            + QString::fromUtf8(e.what()));
        toast("network.error");
    }
}

} // namespace vt
