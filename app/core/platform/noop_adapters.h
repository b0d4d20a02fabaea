/*
 * Supplies do-nothing versions of the platform contracts, so code that reads an adapter can call
 * it without testing for the platform first. The synchronous ones are complete here; those
 * returning tasks are only declared. None of them holds state, so calls may come in any order and
 * be repeated.
 */
#pragma once

#include "core/platform/platform_adapters.h"

namespace vt {

// The adapters with nothing to do on a desktop: no system call screen, picture-in-picture,
// keep-alive service, background restrictions, audio session or runtime permissions.

class NoopCallWindow final : public CallWindow {
public:
    void show(const QString&, bool) override { }
    void hide() override { }
};

class NoopCallKit final : public CallKit {
public:
    void showIncoming(const QString&, const QString&, bool) override { }
    void end(const QString&) override { }
};

class NoopCallPip final : public CallPip {
public:
    // False agrees with the empty enter() and leave() below: a caller that asks first learns that
    // neither has an effect.
    [[nodiscard]] bool supported() const override { return false; }
    void enter() override { }
    void leave() override { }
};

class NoopCallKeepAlive final : public CallKeepAlive {
public:
    QCoro::Task<> start(bool video) override;
    QCoro::Task<> stop() override;
    // Stays false even after start(), since nothing is started.
    QCoro::Task<bool> isRunning() override;
    QCoro::Task<bool> hasNotificationPermission() override;
    QCoro::Task<bool> requestNotificationPermission() override;
};

class NoopBackgroundHealth final : public BackgroundHealth {
public:
    QCoro::Task<SystemHealthHint> check() override;
    QCoro::Task<bool> fullScreenCallAllowed() override;
    QCoro::Task<> fix(SystemHealthHint hint) override;
};

class NoopAudioSessionConfigurator final : public AudioSessionConfigurator {
public:
    QCoro::Task<> configureForMusic() override;
};

} // namespace vt
