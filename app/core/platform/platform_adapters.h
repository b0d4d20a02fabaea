#pragma once

#include "core/platform/permission_gateway.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

// Each platform service the logic needs sits behind one of these contracts, read from the
// container, so call, music, update and settings code runs unchanged on every platform.

// What the background-health adapter can report; every value but `none` shows the
// notifications-off banner.
enum class SystemHealthHint { none, notificationsOff, backgroundRestricted };

// The system call window of a one-to-one call.
class CallWindow {
public:
    virtual ~CallWindow() = default;
    virtual void show(const QString& peerName, bool video) = 0;
    virtual void hide() = 0;
};

// The system incoming-call screen.
class CallKit {
public:
    virtual ~CallKit() = default;
    virtual void showIncoming(const QString& callId, const QString& peerName, bool video) = 0;
    virtual void end(const QString& callId) = 0;
};

// Picture-in-picture while in a call.
class CallPip {
public:
    virtual ~CallPip() = default;
    [[nodiscard]] virtual bool supported() const = 0;
    virtual void enter() = 0;
    virtual void leave() = 0;
};

// Keeps the process running during a call.
class CallKeepAlive {
public:
    virtual ~CallKeepAlive() = default;
    virtual QCoro::Task<> start(bool video) = 0;
    virtual QCoro::Task<> stop() = 0;
    virtual QCoro::Task<bool> isRunning() = 0;
    virtual QCoro::Task<bool> hasNotificationPermission() = 0;
    virtual QCoro::Task<bool> requestNotificationPermission() = 0;
};

// Background-restriction and full-screen-call checks with their fixes.
class BackgroundHealth {
public:
    virtual ~BackgroundHealth() = default;
    virtual QCoro::Task<SystemHealthHint> check() = 0;
    virtual QCoro::Task<bool> fullScreenCallAllowed() = 0;
    virtual QCoro::Task<> fix(SystemHealthHint hint) = 0;
};

// The platform audio session for music playback.
class AudioSessionConfigurator {
public:
    virtual ~AudioSessionConfigurator() = default;
    virtual QCoro::Task<> configureForMusic() = 0;
};

// Cancels a download from outside; shared between the caller and the download.
struct CancelFlag {
    bool cancelled = false;
};
using CancelToken = std::shared_ptr<CancelFlag>;

// Downloads and opens an update package. Progress gets received / total in 0..1, or nothing
// when the size is unknown.
class AppInstaller {
public:
    using Progress = std::function<void(std::optional<double>)>;
    virtual ~AppInstaller() = default;
    virtual QCoro::Task<QString> download(
        QString address, CancelToken cancel, QString fileName, Progress progress)
        = 0;
    virtual QCoro::Task<bool> installPackage(QString path) = 0;
};

// The uninstaller's full path and its arguments.
struct UninstallerChoice {
    QString program;
    QStringList arguments;
    bool operator==(const UninstallerChoice&) const = default;
};

// Offers and starts the uninstaller.
class AppUninstaller {
public:
    virtual ~AppUninstaller() = default;
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // False on failure; on success the process ends before it answers.
    virtual QCoro::Task<bool> uninstall() = 0;
};

// Opens the system settings page of the application: there is none on this platform.
[[nodiscard]] bool openAppSettings();

} // namespace vt
