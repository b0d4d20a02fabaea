/*
 * Keeps the features' start-up steps of all stages in one flat list, in the order they were added,
 * and filters it by stage on request; the two single handlers may stay unset.
 */
#include "domain/session/startup_hooks.h"

namespace vt {

void StartupHooks::add(Stage stage, QString name, Hook run)
{
    m_steps.append({ stage, Step { std::move(name), std::move(run) } });
}

QCoro::Task<bool> StartupHooks::runChildWindow(QStringList args)
{
    // Calling an empty std::function would throw, so no handler counts as "not a child window".
    if (!m_childWindow) {
        co_return false;
    }
    co_return co_await m_childWindow(std::move(args));
}

QCoro::Task<> StartupHooks::lockOrientation()
{
    if (m_orientationLock) {
        co_await m_orientationLock();
    }
}

QList<StartupHooks::Step> StartupHooks::steps(Stage stage) const
{
    QList<Step> out;
    for (const auto& [at, step] : m_steps) {
        if (at == stage) {
            out.append(step);
        }
    }
    return out;
}

} // namespace vt
