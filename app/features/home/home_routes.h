#pragma once

namespace vt {

class ServiceContainer;

// Puts the home feature's pages in the route table: the home shell at "/", the chat screen,
// the user selection page, and the frame around every framed route.
void registerHomeRoutes(ServiceContainer& container);

} // namespace vt
