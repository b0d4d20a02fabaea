#include "features/chat/chat_controller.h"

#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_message_actions.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_window_controller.h"

namespace vt {

ChatController::ChatController(Parts parts, QObject* parent)
    : QObject(parent)
    , m_parts(parts)
{
    for (QObject* part : std::initializer_list<QObject*> { m_parts.conversation, m_parts.sending,
             m_parts.window, m_parts.header, m_parts.composer }) {
        part->setParent(this);
    }
    ChatSending* sending = m_parts.sending;
    ComposerController* composer = m_parts.composer;
    connect(sending, &ChatSending::quoteChanged, composer,
        [sending, composer] { composer->setQuote(sending->quoteText(), sending->quoteAuthor()); });
    connect(sending, &ChatSending::reeditChanged, composer,
        [sending, composer] { composer->setReeditText(sending->reeditText()); });
    connect(m_parts.conversation, &ChatConversation::changed, this, [this] {
        if (ChatMessageActions* actions = m_parts.window->actions()) {
            actions->setConversation(m_parts.conversation->stored());
        }
        updateComposer();
    });
}

ChatController::~ChatController()
{
    // The composer reports its draft while the other parts are all still there; the parts that
    // use the sending go before it.
    delete m_parts.composer;
    delete m_panels;
    delete m_parts.header;
    delete m_parts.window;
    delete m_parts.sending;
    delete m_parts.conversation;
}

const QString& ChatController::conversationId() const
{
    return m_parts.conversation->id();
}

void ChatController::setPanels(QObject* panels)
{
    m_panels = panels;
    if (panels) {
        panels->setParent(this);
    }
}

namespace {

QCoro::Task<> nothing()
{
    co_return;
}

QCoro::Task<bool> notSent()
{
    co_return false;
}

QCoro::Task<> sendMediaThrough(QPointer<ChatSending> sending, PickedMedia media)
{
    if (sending) {
        co_await sending->sendMedia(std::move(media));
    }
}

} // namespace

ComposerController::Callbacks ChatController::composerCallbacks(ChatSending* sending)
{
    const QPointer<ChatSending> s(sending);
    ComposerController::Callbacks c;
    c.sendText = [s](QString text, QStringList ids) {
        return s ? s->sendText(std::move(text), std::move(ids)) : notSent();
    };
    c.sendSticker = [s](text::CustomEmoji sticker) {
        return s ? s->sendSticker(std::move(sticker)) : nothing();
    };
    c.sendMedia = [s](PickedMedia media) { return sendMediaThrough(s, std::move(media)); };
    c.sendContactCard
        = [s](ContactCard card) { return s ? s->sendContactCard(std::move(card)) : nothing(); };
    c.draftChanged = [s](QString draft) {
        if (s) {
            s->saveDraft(draft);
        }
    };
    c.clearQuote = [s] {
        if (s) {
            s->clearQuote();
        }
    };
    c.reeditConsumed = [s] {
        if (s) {
            s->reeditConsumed();
        }
    };
    return c;
}

void ChatController::updateComposer()
{
    ComposerController* composer = m_parts.composer;
    ChatConversation* conversation = m_parts.conversation;
    const auto& stored = conversation->stored();
    const bool group = stored && stored->isGroup() == 1;
    composer->setConversation(group, conversation->me());
    composer->setCanSpeak(conversation->canSpeakHere());
    ChatHeaderController* header = m_parts.header;
    std::function<void(int)> call;
    if (header->peerCallAllowed()) {
        call = [header](int kind) { header->startCall(kind); };
    }
    std::function<void()> groupCall;
    if (group) {
        groupCall = [header] { header->openGroupCall(); };
    }
    composer->setCalls(std::move(call), std::move(groupCall));
    if (stored) {
        composer->offerDraft(stored->draft());
    }
}

} // namespace vt
