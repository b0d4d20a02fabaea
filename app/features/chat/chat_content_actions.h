#pragma once

#include "core/util/owned_task.h"
#include "data/model/message.h"
#include "features/chat/chat_services.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class MessageListModel;

// What a tap on a message's content does on the chat page: pictures open the image viewer
// over the window's pictures, a video its viewer, a file the open-how sheet, a voice clip
// plays or stops through the one voice player, cards open what they stand for.
class ChatContentActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
    // The voice clip playing now, "" for none.
    Q_PROPERTY(QString playingVoice READ playingVoice NOTIFY playingVoiceChanged)
public:
    struct Services {
        ConversationRepository& conversations;
        SessionStore& session;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
        GroupCallPresenceTracker& groupCallPresence;
        VoicePlayerNotifier& voice;
        MediaSaver& saver;
        SharedCardOpener& cards;
        ChatActionSeams& seams;
    };

    ChatContentActions(Services services, const MessageListModel& model,
        std::function<void(int kind)> startCall, QObject* parent = nullptr);

    [[nodiscard]] QString playingVoice() const;

    // A tap on the content of the row `row` of the message list.
    Q_INVOKABLE void open(int row);
    // A tap on the avatar of that row: one's own opens the profile, anyone else's their
    // detail page (with the group when the chat is one).
    Q_INVOKABLE void openSender(int row);
    // The user's pick in the file sheet: "local" or "online" (anything else does nothing).
    Q_INVOKABLE void openFileAs(qint64 key, const QString& choice);
    OwnedTask<> openFileNow(Message message, QString choice);

    // The sheet's choices for a file of `extension`: each {choice, title, subtitle} (keys).
    [[nodiscard]] static QVariantList filePreviewOptions(const QString& extension);
    // The record sheet's main button: joins the group's call or starts one.
    Q_INVOKABLE void joinGroupCall(const QString& conversationId, const QString& groupName);

    // The picture addresses of a window (newest first, as the list holds it), oldest first.
    [[nodiscard]] static QStringList picturesOf(
        const QList<Message>& newestFirst, const QString& me);

Q_SIGNALS:
    void playingVoiceChanged();
    // The page shows the file sheet; the pick comes back through openFileAs().
    void filePreviewRequested(qint64 key, const QString& title, const QVariantList& options);
    // The page shows the group-call record sheet: conversationId, groupName, duration, live
    // and participants.
    void groupCallRecordRequested(const QVariantMap& record);

private:
    [[nodiscard]] QString me() const;
    void openPictures(const Message& message);
    void openVideo(const Message& message);
    void openLocation(const Message& message);
    void openContact(const Message& message);
    OwnedTask<> showGroupCallRecord(Message message);
    void toast(const char* key);

    Services m_services;
    const MessageListModel& m_model;
    std::function<void(int)> m_startCall;
};

} // namespace vt
