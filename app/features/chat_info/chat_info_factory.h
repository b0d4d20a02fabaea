#pragma once

#include <QObject>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace vt {

class ChatInfoController;
class ServiceContainer;

// Builds a chat information page's controller from the engine's services: for the route, or
// for the desktop chat panel (embedded, its clear left to the chat page).
class ChatInfoFactory : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString conversationId READ conversationId WRITE setConversationId NOTIFY
            conversationIdChanged)
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(vt::ChatInfoController* controller READ controller NOTIFY controllerChanged)
public:
    explicit ChatInfoFactory(QObject* parent = nullptr);

    // The controller of one conversation, owned by `parent`; `pageKind` is the kind assumed
    // while no conversation is stored.
    [[nodiscard]] static ChatInfoController* create(ServiceContainer& container,
        const QString& conversationId, int pageKind, bool embedded, bool ownClear, QObject* parent);

    [[nodiscard]] QString conversationId() const { return m_conversationId; }
    void setConversationId(const QString& id);
    [[nodiscard]] int kind() const { return m_kind; }
    void setKind(int kind);
    [[nodiscard]] ChatInfoController* controller() const { return m_controller; }

    void classBegin() override { }
    void componentComplete() override;

Q_SIGNALS:
    void conversationIdChanged();
    void kindChanged();
    void controllerChanged();

private:
    void rebuild();

    QString m_conversationId;
    int m_kind = 0;
    bool m_complete = false;
    ChatInfoController* m_controller = nullptr;
};

} // namespace vt
