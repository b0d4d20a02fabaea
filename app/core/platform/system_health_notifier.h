#pragma once

#include "core/platform/platform_adapters.h"
#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>

namespace vt {

class AppForeground;

// Whether the platform lets messages reach the user: one check when made, and again each
// time the application comes back to the foreground. Never two checks at once.
class SystemHealthNotifier : public QObject {
    Q_OBJECT
    // "loading", "ready" or "error".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(bool healthy READ healthy NOTIFY changed)
    // True when a hint is known and it is not `none`: the banner shows.
    Q_PROPERTY(bool showsBanner READ showsBanner NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    SystemHealthNotifier(
        BackgroundHealth& adapter, AppForeground& foreground, QObject* parent = nullptr);

    [[nodiscard]] QString status() const { return m_status; }
    [[nodiscard]] bool healthy() const { return m_hint == SystemHealthHint::none; }
    [[nodiscard]] SystemHealthHint hint() const { return m_hint; }
    [[nodiscard]] bool showsBanner() const { return m_status == u"ready" && !healthy(); }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] int checks() const { return m_checks; }

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void fixHint();

Q_SIGNALS:
    void changed();
    void checked();

private:
    OwnedTask<> runCheck();
    OwnedTask<> runFix(SystemHealthHint hint);

    BackgroundHealth& m_adapter;
    QString m_status = QStringLiteral("loading");
    SystemHealthHint m_hint = SystemHealthHint::none;
    bool m_busy = false;
    bool m_foreground;
    int m_checks = 0;
};

} // namespace vt
