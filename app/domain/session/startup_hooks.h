#pragma once

#include <QList>
#include <QObject>
#include <QStringList>

#include <QCoroTask>

#include <functional>

namespace vt {

// The start-up work of the features, in the start-up sequence's fixed order. The composition
// registers it; the sequence runs each registered step, by its name, at its stage. A stage
// with nothing registered adds no step.
class StartupHooks : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<QCoro::Task<>()>;
    using ChildWindow = std::function<QCoro::Task<bool>(QStringList args)>;

    // Where a step runs: right after the sequence's own step of that name.
    enum class Stage {
        Preferences, // the preference store is open; the language is not loaded yet
        Stores, // the remembered stores are loaded; the session has not started
        Session, // the session has started (bootstrap done), before the change rule
        Running, // everything of the session is up; the last steps before the root
    };
    Q_ENUM(Stage)

    struct Step {
        QString name;
        Hook run;
    };

    using QObject::QObject;

    // Hands the engine over when it is a child window (true: run nothing else of start-up).
    void setChildWindow(ChildWindow handler) { m_childWindow = std::move(handler); }
    // Locks the window's orientation (waited for a bounded time).
    void setOrientationLock(Hook lock) { m_orientationLock = std::move(lock); }
    // Adds a named step at its stage, after the ones added before.
    void add(Stage stage, QString name, Hook run);

    QCoro::Task<bool> runChildWindow(QStringList args);
    QCoro::Task<> lockOrientation();
    [[nodiscard]] QList<Step> steps(Stage stage) const;

Q_SIGNALS:
    // The media player's system notification was tapped (true: open the player page).
    void mediaNotificationTapped(bool open);

private:
    ChildWindow m_childWindow;
    Hook m_orientationLock;
    QList<std::pair<Stage, Step>> m_steps;
};

} // namespace vt
