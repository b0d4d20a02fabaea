#pragma once

#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>

namespace vt {

class ServiceContainer;

// Brings the services of one engine up in a fixed order, each step finished before the next
// starts: child-window hand-over, orientation, configuration self-check, preferences, the
// features' preference steps, language, remembered stores, the features' store steps, session
// guard, session bootstrap, the features' session steps, session-change rule, the features'
// last steps and the start line. The features' steps come from the container's StartupHooks.
// The listeners it installs live in the container, so the sequence itself may go once run()
// has completed.
class StartupSequence : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kOrientationLimitMs = 2000;

    StartupSequence(ServiceContainer& container, QStringList entryArgs, QObject* parent = nullptr);
    ~StartupSequence() override;

    // False when this engine is a child window (it has handed over and nothing else ran);
    // true when the main window's root may be shown. Failures of the preference store or of
    // the language table reach the caller.
    QCoro::Task<bool> run();

    // Step names in running order, with the registered features' steps.
    [[nodiscard]] QStringList stepNames();

Q_SIGNALS:
    void stepStarted(const QString& name);
    void stepFinished(const QString& name);

private:
    struct Step {
        QString name;
        std::function<QCoro::Task<>()> run;
    };
    [[nodiscard]] QList<Step> mainWindowSteps();
    QCoro::Task<> lockOrientation();
    QCoro::Task<> loadLanguage();

    ServiceContainer& m_container;
    QStringList m_entryArgs;
};

} // namespace vt
