#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace vt {

class ChatController;
class ServiceContainer;

// Builds a chat page's controller from the engine's services for a host (the chat route or
// the desktop frame's pane); the page itself only receives it.
class ChatPageFactory : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY
            conversationIdChanged)
    Q_PROPERTY(bool embedded READ embedded WRITE setEmbedded NOTIFY embeddedChanged)
    Q_PROPERTY(vt::ChatController* controller READ controller NOTIFY controllerChanged)
public:
    explicit ChatPageFactory(QObject* parent = nullptr);

    // The controller of one conversation, owned by `parent`.
    [[nodiscard]] static ChatController* create(
        ServiceContainer& container, const QString& conversationId, bool embedded, QObject* parent);

    [[nodiscard]] QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString& id);
    [[nodiscard]] bool embedded() const { return m_embedded; }
    void setEmbedded(bool embedded);
    [[nodiscard]] ChatController* controller() const { return m_controller; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void conversationIdChanged();
    void embeddedChanged();
    void controllerChanged();

private:
    void rebuild();

    QString m_conversationId;
    bool m_embedded = false;
    bool m_complete = false;
    ChatController* m_controller = nullptr;
};

} // namespace vt
