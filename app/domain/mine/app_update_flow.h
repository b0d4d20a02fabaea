#pragma once

#include "core/util/owned_task.h"
#include "data/model/app_update_info.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>

#include <QCoroTask>

namespace vt {

class AppI18n;
class Dialogs;
class NoticeBus;
class UpdateApi;
class UpdateRepository;
class UrlLauncher;

// What the client does with an update check: the silent one after the home shell's first
// frame (once per engine) and the manual one of the about page. A newer build is opened only
// from the update web host over https, and only after the user agreed to its version.
class AppUpdateFlow : public QObject {
    Q_OBJECT
public:
    struct Services {
        UpdateRepository& repository;
        UpdateApi& api;
        AppI18n& i18n;
        NoticeBus& notices;
        Dialogs& dialogs;
        UrlLauncher& launcher;
    };

    explicit AppUpdateFlow(
        const Services& services, TargetPlatform platform = TargetPlatform::windows);

    // One check and what follows it. `context` is the calling page: once it is gone a newer
    // build is not offered, but the failure and "no update" toasts of a manual check still
    // show. Never throws.
    OwnedTask<> runAppUpdate(QPointer<QQuickItem> context, bool manual);
    // The first call starts a silent check; later calls do nothing.
    void runStartupUpdateCheck(QPointer<QQuickItem> context);

    [[nodiscard]] bool startupCheckStarted() const { return m_startupStarted; }

Q_SIGNALS:
    // A run ended (tests wait on it).
    void finished(bool manual);

private:
    UpdateRepository& m_repository;
    UpdateApi& m_api;
    AppI18n& m_i18n;
    NoticeBus& m_notices;
    Dialogs& m_dialogs;
    UrlLauncher& m_launcher;
    TargetPlatform m_platform;
    bool m_startupStarted = false;
};

} // namespace vt
