#pragma once

namespace vt {

class ServiceContainer;

// The composition root: which feature answers which route and fills which slot. Called for
// every engine's container before its router is made.
void composeFeatures(ServiceContainer& container);

} // namespace vt
