#pragma once

#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>

namespace vt {

class ServiceContainer;

// Brings the services of one engine up in a fixed order, each step finished before the next
// starts: child-window hand-over, orientation, configuration self-check, preferences, music
// store, language, remembered stores, music media session, session guard, session bootstrap,
// chat synchronisation, session-change rule, call and group-call synchronisation, notice
// handler, media-notification taps and the start line. The listeners it installs live in the
// container, so the sequence itself may go once run() has completed.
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

    // Step names in running order.
    [[nodiscard]] static QStringList stepNames();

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
    QCoro::Task<> initTunoraAudio();
    void watchMediaNotificationTaps();

    ServiceContainer& m_container;
    QStringList m_entryArgs;
};

} // namespace vt
