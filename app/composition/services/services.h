#pragma once

#include "domain/session/startup_sequence.h"

#include <memory>

class QQmlEngine;

namespace vt {

class QrLoginSession;
class ServiceContainer;

// How each service of an engine is made: one registration per layer, each giving the
// container a factory per service (built on first read, with the services it takes in its
// constructor). The composition of every window runs all of them first; a test that builds
// services directly runs the layers it uses.
void registerCoreServices(ServiceContainer& services);
void registerDataServices(ServiceContainer& services);
void registerDomainServices(ServiceContainer& services);
// What features share with one another (seams, pickers, sheets) and their QML singletons.
void registerFeatureServices(ServiceContainer& services);

// Every layer's registrations, in order.
void registerServices(ServiceContainer& services);

// The engine's own start-up steps over its services, and the sequence that runs them with
// the features' steps.
[[nodiscard]] StartupSequence::Plan startupPlan(ServiceContainer& services);
[[nodiscard]] std::unique_ptr<StartupSequence> startupSequence(
    ServiceContainer& services, QStringList entryArgs);

// A QR sign-in that hands its token to the session service of `services`.
[[nodiscard]] QrLoginSession* newQrLoginSession(ServiceContainer& services);

// Remote pictures of every screen of `engine` through the services' one image cache.
void installNetImages(QQmlEngine& engine, ServiceContainer& services);

} // namespace vt
