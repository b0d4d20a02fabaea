#pragma once

// The composer panels against the demo backend with alice signed in: a panel target that
// sends through the engine's real MessageSender, and the toasts the engine shows.
#include "../../domain/chat_sync/chat_sync_fixture.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "domain/chat/message_sender.h"
#include "features/chat_panels/panel_target.h"

#include <QJsonDocument>

namespace vt::test {

// Stands in for the composer: records what reaches the field and the panel state, and sends
// what the panels hand over the way the chat page does, through MessageSender.
class SendingTarget final : public PanelTarget {
    Q_OBJECT
public:
    SendingTarget(ChatSyncFixture& fixture, QString conversationId)
        : m_f(fixture)
        , m_conversationId(std::move(conversationId))
    {
    }

    bool speak = true;
    bool call = false;
    bool groupCall = false;
    QStringList inserted;
    int voiceModeLeft = 0;
    int panelClosed = 0;
    QList<int> calls;
    int groupCalls = 0;
    // File names in the order their sends started and finished, and the most sends that ran
    // at once.
    QStringList started;
    QStringList finished;
    int maxInFlight = 0;
    QList<SendResult> results;

    [[nodiscard]] bool canSpeak() const override { return speak; }
    void insertAtCaret(const QString& text) override { inserted << text; }
    void leaveVoiceMode() override { ++voiceModeLeft; }
    void closePanel() override { ++panelClosed; }
    [[nodiscard]] bool hasCall() const override { return call; }
    [[nodiscard]] bool hasGroupCall() const override { return groupCall; }
    void startCall(int kind) override { calls << kind; }
    void startGroupCall() override { ++groupCalls; }

    QCoro::Task<> sendMedia(PickedMedia media) override
    {
        started << media.fileName;
        ++m_inFlight;
        maxInFlight = std::max(maxInFlight, m_inFlight);
        const SendResult r
            = co_await m_f.container->get<MessageSender>().sendMedia(conversation(), user(), media);
        results << r;
        --m_inFlight;
        finished << media.fileName;
    }
    QCoro::Task<> sendSticker(text::CustomEmoji sticker) override
    {
        results << co_await m_f.container->get<MessageSender>().sendSticker(
            conversation(), sticker.fileId, user(), sticker.src);
    }
    QCoro::Task<> sendContactCard(Contact contact) override
    {
        AppI18n& i18n = m_f.container->get<AppI18n>();
        results << co_await m_f.container->get<MessageSender>().sendContactCard(
            ContactCard::fromContact(contact), conversation(), user(),
            [&i18n](const QString& key) { return i18n.t(key); });
    }

private:
    [[nodiscard]] Conversation conversation() const
    {
        std::optional<Conversation> c = m_f.conversation(m_conversationId);
        if (!c) {
            qFatal("no stored conversation %s", qPrintable(m_conversationId));
        }
        return *c;
    }
    [[nodiscard]] UserInfo user() const { return *m_f.session().state().user; }

    ChatSyncFixture& m_f;
    QString m_conversationId;
    int m_inFlight = 0;
};

// Toasts posted on the engine's notice bus, with their action labels.
struct ToastLog {
    QStringList texts;
    QStringList actions;

    void follow(NoticeBus& bus, QObject* context)
    {
        QObject::connect(&bus, &NoticeBus::noticePosted, context, [this](const AppNotice& n) {
            if (const auto* t = std::get_if<ToastNotice>(&n)) {
                texts << t->text;
                actions << t->actionLabel;
            }
        });
    }
};

// The "message" part of each upload of a message with its file, in arrival order.
inline QList<QJsonObject> uploadedMessages(ChatSyncFixture& f)
{
    QList<QJsonObject> out;
    for (const RecordedRequest& r :
        f.demo.loopback().requestsTo(QStringLiteral("/common/upload/uploadFile"))) {
        QJsonObject message
            = QJsonDocument::fromJson(r.part(QStringLiteral("message")).data).object();
        message.insert(QStringLiteral("_fileName"), r.part(QStringLiteral("file")).fileName);
        out << message;
    }
    return out;
}

} // namespace vt::test
