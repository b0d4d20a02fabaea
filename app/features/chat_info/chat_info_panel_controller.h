#pragma once

#include "features/chat_info/chat_info_controller.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vt {

class ChatInfoPanelState;

// The information panel of one desktop chat page: shown while the engine's panel flag is on,
// the page is embedded and its conversation is stored; while shown it holds the information
// controller of the conversation's kind (a new kind or a new showing gets a fresh one).
class ChatInfoPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the chat feature")
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
    Q_PROPERTY(vt::ChatInfoController* controller READ controller NOTIFY controllerChanged)
public:
    // Makes the information controller of a conversation of a kind, owned by `parent`.
    using Factory = std::function<ChatInfoController*(int kind, QObject* parent)>;

    ChatInfoPanelController(
        ChatInfoPanelState& state, bool embedded, Factory factory, QObject* parent = nullptr);

    [[nodiscard]] bool shown() const;
    [[nodiscard]] ChatInfoController* controller() const { return m_controller; }

    // What the page knows of its conversation: stored or not, and its kind.
    void setConversation(bool exists, int kind);
    // Flips the engine's panel flag (every desktop chat page follows it).
    Q_INVOKABLE void toggle();

Q_SIGNALS:
    void shownChanged();
    void controllerChanged();
    // The panel's clear row: the chat page clears.
    void clearHistoryRequested();

private:
    void update();

    ChatInfoPanelState& m_state;
    bool m_embedded = false;
    Factory m_factory;
    bool m_exists = false;
    int m_kind = 0;
    bool m_wasShown = false;
    QPointer<ChatInfoController> m_controller;
};

} // namespace vt
