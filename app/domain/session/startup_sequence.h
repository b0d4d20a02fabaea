#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>

namespace vt {

class StartupHooks;

// Brings the services of one engine up in a fixed order, each step finished before the next
// starts: child-window hand-over, orientation, configuration self-check, preferences, the
// features' preference steps, language, remembered stores, the features' store steps, session
// guard, session bootstrap, the features' session steps, session-change rule, the features'
// last steps and the start line. The engine's own steps come from the composition (they make
// the services as they run), the features' steps from the engine's StartupHooks. The listeners
// it installs live with the services, so the sequence itself may go once run() has completed.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kOrientationLimitMs = 2000;

    struct Step {
        QString name;
        std::function<QCoro::Task<>()> run;
    };
    // The engine's own steps, each list run before the features' steps of the next stage.
    struct Plan {
        QList<Step> preferences; // orientation, self-check, preference store
        QList<Step> stores; // language, remembered stores
        QList<Step> session; // session guard, session bootstrap
        QList<Step> running; // session-change rule
        QList<Step> last; // the start line
    };

    StartupSequence(
        StartupHooks& hooks, Plan plan, QStringList entryArgs, QObject* parent = nullptr);
    ~StartupSequence() override;

    // False when this engine is a child window (it has handed over and nothing else ran);
    // true when the main window's root may be shown. Failures of the preference store or of
    // the language table reach the caller.
    OwnedTask<bool> run();

    // Step names in running order, with the registered features' steps.
    [[nodiscard]] QStringList stepNames();

Q_SIGNALS:
    void stepStarted(const QString& name);
    void stepFinished(const QString& name);

private:
    [[nodiscard]] QList<Step> mainWindowSteps() const;

    StartupHooks& m_hooks;
    Plan m_plan;
    QStringList m_entryArgs;
};

} // namespace vt
