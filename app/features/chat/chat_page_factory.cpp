/*
 * Keeps one ChatController in step with the properties a QML host sets. Each setter ignores an
 * unchanged value, announces a new one and calls rebuild, which replaces the controller once the
 * component is complete.
 */
#include "features/chat/chat_page_factory.h"

#include "core/util/service_container.h"
#include "features/chat/chat_controller.h"
#include "features/chat/composer_panels.h"

#include <QQmlEngine>

namespace vt {

ChatPageFactory::ChatPageFactory(QObject* parent)
    : QObject(parent)
{
}

ChatController* ChatPageFactory::create(
    ServiceContainer& container, const QString& conversationId, bool embedded, QObject* parent)
{
    auto* controller
        = new ChatController(conversationId, embedded, ChatServices::from(container), parent);
    controller->setPanels(new ComposerPanels(container, *controller->composer(), controller));
    return controller;
}

void ChatPageFactory::setConversationId(const QString& id)
{
    if (id == m_conversationId) {
        return;
    }
    m_conversationId = id;
    Q_EMIT conversationIdChanged();
    rebuild();
}

void ChatPageFactory::setEmbedded(bool embedded)
{
    if (embedded == m_embedded) {
        return;
    }
    m_embedded = embedded;
    Q_EMIT embeddedChanged();
    rebuild();
}

void ChatPageFactory::componentComplete()
{
    m_complete = true;
    rebuild();
}

void ChatPageFactory::rebuild()
{
    // QML assigns the initial properties before componentComplete, so waiting builds one
    // controller instead of one per property.
    if (!m_complete) {
        return;
    }
    // A page serves one conversation: another one gets a fresh controller.
    ChatController* old = m_controller;
    m_controller = nullptr;
    ServiceContainer* container = ServiceContainer::of(qmlEngine(this));
    // Without a container or a conversation id the controller stays null.
    if (container && !m_conversationId.isEmpty()) {
        m_controller = create(*container, m_conversationId, m_embedded, this);
    }
    Q_EMIT controllerChanged();
    if (old) {
        // The old controller goes after controllerChanged, and deferred, so bindings can move off
        // it first.
        old->deleteLater();
    }
}

} // namespace vt
