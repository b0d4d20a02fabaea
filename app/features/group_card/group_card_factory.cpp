/*
 * Builds the group card's controller on services drawn from the container; a given parent owns it,
 * otherwise the caller does.
 */
#include "features/group_card/group_card_factory.h"

#include "features/group_card/group_card_controller.h"
#include "features/group_card/group_card_services.h"

namespace vt {

GroupCardController* makeGroupCardController(
    ServiceContainer& services, QString groupId, QObject* parent)
{
    return new GroupCardController(GroupCardServices::from(services), std::move(groupId), parent);
}

} // namespace vt
