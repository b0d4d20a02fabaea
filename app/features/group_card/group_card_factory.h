#pragma once

#include <QString>

class QObject;

namespace vt {

class GroupCardController;
class ServiceContainer;

// The card of a group's information page, for the group `groupId`, with the engine's services.
// The caller tells it the user's rank (setPermissions) once the member list is known.
[[nodiscard]] GroupCardController* makeGroupCardController(
    ServiceContainer& services, QString groupId, QObject* parent = nullptr);

} // namespace vt
