/*
 * Joins the plan's own steps and the features' registered steps into one list and awaits them one
 * after another. run() first offers the entry arguments to the child-window hook and ends there
 * when it answers true. stepNames() reads the same joined list, so the names it gives and the
 * order of running cannot drift apart.
 */
#include "domain/session/startup_sequence.h"

#include "domain/session/startup_hooks.h"

namespace vt {

namespace {

const QString kChildWindow = QStringLiteral("childWindow");

} // namespace

StartupSequence::StartupSequence(
    StartupHooks& hooks, Plan plan, QStringList entryArgs, QObject* parent)
    : QObject(parent)
    , m_hooks(hooks)
    , m_plan(std::move(plan))
    , m_entryArgs(std::move(entryArgs))
{
}

StartupSequence::~StartupSequence() = default;

QList<StartupSequence::Step> StartupSequence::mainWindowSteps() const
{
    const auto stage = [this](StartupHooks::Stage at) {
        QList<Step> out;
        for (const StartupHooks::Step& step : m_hooks.steps(at)) {
            out.append({ step.name, step.run });
        }
        return out;
    };
    QList<Step> steps = m_plan.preferences;
    steps << stage(StartupHooks::Stage::Preferences);
    steps << m_plan.stores;
    steps << stage(StartupHooks::Stage::Stores);
    steps << m_plan.session;
    steps << stage(StartupHooks::Stage::Session);
    steps << m_plan.running;
    steps << stage(StartupHooks::Stage::Running);
    steps << m_plan.last;
    return steps;
}

QStringList StartupSequence::stepNames()
{
    QStringList out { kChildWindow };
    for (const Step& step : mainWindowSteps()) {
        out.append(step.name);
    }
    return out;
}

OwnedTask<bool> StartupSequence::run()
{
    // The UI binding is the engine's QML engine, made before we run.
    Q_EMIT stepStarted(kChildWindow);
    const bool childWindow = co_await m_hooks.runChildWindow(m_entryArgs);
    Q_EMIT stepFinished(kChildWindow);
    if (childWindow) {
        co_return false;
    }
    // The list is built once, after the child-window hook: a step registered later, while another
    // runs, is not picked up. An exception from a step leaves run() before that step's
    // stepFinished.
    for (const Step& step : mainWindowSteps()) {
        Q_EMIT stepStarted(step.name);
        co_await step.run();
        Q_EMIT stepFinished(step.name);
    }
    co_return true;
}

} // namespace vt
