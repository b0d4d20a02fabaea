#pragma once

namespace vt {

class ServiceContainer;
struct ChatServices;
struct ChatInfoServices;
struct GroupCardServices;
struct ConversationListServices;
struct PeopleServices;

// The service bundles of the features' controllers, from an engine's services.
[[nodiscard]] ChatServices chatServices(ServiceContainer& services);
[[nodiscard]] ChatInfoServices chatInfoServices(ServiceContainer& services);
[[nodiscard]] GroupCardServices groupCardServices(ServiceContainer& services);
[[nodiscard]] ConversationListServices conversationListServices(ServiceContainer& services);
[[nodiscard]] PeopleServices peopleServices(ServiceContainer& services);

} // namespace vt
