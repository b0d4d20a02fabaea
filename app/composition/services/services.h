#pragma once

namespace vt {

class ServiceContainer;

// How each service of an engine is made: one registration per layer, each giving the
// container a factory per service (built on first read, with the services it takes in its
// constructor). The composition of every window runs all of them first; a test that builds
// services directly runs the layers it uses.
void registerCoreServices(ServiceContainer& services);
void registerDataServices(ServiceContainer& services);
void registerDomainServices(ServiceContainer& services);

// Every layer's registrations, in order.
void registerServices(ServiceContainer& services);

} // namespace vt
