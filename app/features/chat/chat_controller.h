#pragma once

#include "features/chat/composer_controller.h"

#include <QObject>
#include <QPointer>

namespace vt {

class ChatConversation;
class ChatHeaderController;
class ChatSending;
class ChatWindowController;

// One conversation's chat page as its parts: the message window, the header with its actions
// and the composer with its sending and panels. Owns them and hands each what it needs of
// the others (the conversation's state to the composer, the calls and the quote to the
// composer). The page receives the parts, not this.
class ChatController : public QObject {
    Q_OBJECT
public:
    struct Parts {
        ChatConversation* conversation = nullptr;
        ChatSending* sending = nullptr;
        ChatWindowController* window = nullptr;
        ChatHeaderController* header = nullptr;
        ComposerController* composer = nullptr;
    };

    // Takes ownership of the parts.
    ChatController(Parts parts, QObject* parent = nullptr);
    ~ChatController() override;

    // The composer's sends and draft, through `sending`.
    [[nodiscard]] static ComposerController::Callbacks composerCallbacks(ChatSending* sending);

    [[nodiscard]] const QString& conversationId() const;
    [[nodiscard]] ChatConversation* conversation() const { return m_parts.conversation; }
    [[nodiscard]] ChatWindowController* window() const { return m_parts.window; }
    [[nodiscard]] ChatHeaderController* header() const { return m_parts.header; }
    [[nodiscard]] ComposerController* composer() const { return m_parts.composer; }
    [[nodiscard]] ChatSending* sending() const { return m_parts.sending; }
    // The composer's emoji, more and voice panels (the panels feature's ComposerPanels); set
    // by the chat feature.
    [[nodiscard]] QObject* panels() const { return m_panels; }
    void setPanels(QObject* panels);

private:
    void updateComposer();

    Parts m_parts;
    QPointer<QObject> m_panels;
};

} // namespace vt
