#pragma once

#include <QString>
#include <QVariantMap>

class QObject;

namespace vt {

class ChatController;
class ChatInfoController;
class GroupCardController;
class ServiceContainer;

// What the chat, chat information and group card features build from an engine's services.
// Tests that build these parts without a page use them too.

// A chat page's objects for one conversation, as the home shell's chat slot hands them to the
// page, by property name: "conversationId", "header", "messageWindow", "composer", "sending",
// "panels", "messages" and "info" (the information panel). Their ChatController, which owns
// them, is owned by `owner`.
[[nodiscard]] QVariantMap chatPageObjects(
    ServiceContainer& services, const QString& conversationId, bool embedded, QObject* owner);
// Only the parts of such a page, owned by `parent`.
[[nodiscard]] ChatController* makeChatController(
    ServiceContainer& services, const QString& conversationId, bool embedded, QObject* parent);

// The information page's controller of one conversation with its group card, owned by
// `parent`; `pageKind` is the kind assumed while no conversation is stored. `ownClear` false:
// the clear row asks the host (clearHistoryRequested) instead.
[[nodiscard]] ChatInfoController* makeChatInfoController(ServiceContainer& services,
    const QString& conversationId, int pageKind, bool embedded, bool ownClear, QObject* parent);

// The card of a group's information page. The caller tells it the user's rank
// (setPermissions) once the member list is known.
[[nodiscard]] GroupCardController* makeGroupCardController(
    ServiceContainer& services, QString groupId, QObject* parent = nullptr);

} // namespace vt
