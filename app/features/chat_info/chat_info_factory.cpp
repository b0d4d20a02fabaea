/*
 * Creates information controllers, either directly through the static create() or from QML through
 * the id and kind properties. Property values set before the component is complete are only
 * stored; componentComplete() then builds once, and each later change builds again.
 */
#include "features/chat_info/chat_info_factory.h"

#include "core/util/service_container.h"
#include "features/chat_info/chat_info_controller.h"
#include "features/group_card/group_card_factory.h"

#include <QQmlEngine>

namespace vt {

ChatInfoFactory::ChatInfoFactory(QObject* parent)
    : QObject(parent)
{
}

ChatInfoController* ChatInfoFactory::create(ServiceContainer& container,
    const QString& conversationId, int pageKind, bool embedded, bool ownClear, QObject* parent)
{
    auto* controller = new ChatInfoController(
        ChatInfoServices::from(container), conversationId, pageKind, embedded, ownClear, parent);
    // Built for every kind: a row first stored as a group still gets its card.
    controller->setGroupCard(makeGroupCardController(container, conversationId, controller));
    return controller;
}

void ChatInfoFactory::setConversationId(const QString& id)
{
    if (id == m_conversationId) {
        return;
    }
    m_conversationId = id;
    Q_EMIT conversationIdChanged();
    rebuild();
}

void ChatInfoFactory::setKind(int kind)
{
    if (kind == m_kind) {
        return;
    }
    m_kind = kind;
    Q_EMIT kindChanged();
    rebuild();
}

void ChatInfoFactory::componentComplete()
{
    m_complete = true;
    rebuild();
}

void ChatInfoFactory::rebuild()
{
    // Keeps the first property assignments from building a controller for a half-set pair. After
    // completion each setter rebuilds by itself, so changing both id and kind builds twice.
    if (!m_complete) {
        return;
    }
    // Another conversation or kind gets a fresh controller with fresh member state.
    ChatInfoController* old = m_controller;
    m_controller = nullptr;
    ServiceContainer* container = ServiceContainer::of(qmlEngine(this));
    // Without services or an id the controller stays null, and the change is still signalled.
    if (container && !m_conversationId.isEmpty()) {
        m_controller = create(*container, m_conversationId, m_kind, true, false, this);
    }
    // Bindings move to the new controller before the old one is scheduled for deletion.
    Q_EMIT controllerChanged();
    if (old) {
        old->deleteLater();
    }
}

} // namespace vt
