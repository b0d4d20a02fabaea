/*
 * Keeps named work for the points of a session's life in one list and runs a point's entries one
 * after another, in the order added. run() lets the caller await them and start() does not; both
 * go through runOwned(), where a failing hook is logged and passed over.
 */
#include "domain/session/session_hooks.h"

#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"

#include <exception>

namespace vt {

void SessionHooks::add(Point point, QString name, Hook hook)
{
    m_entries.append({ point, std::move(name), std::move(hook) });
}

QCoro::Task<> SessionHooks::run(Point point)
{
    return plainTask(runOwned(point));
}

OwnedTask<> SessionHooks::runOwned(Point point)
{
    // A copy: work added while this runs waits for the next time.
    const QList<Entry> entries = m_entries;
    for (const Entry& entry : entries) {
        if (entry.point != point) {
            continue;
        }
        // The try is inside the loop, so one failure does not end the run.
        try {
            co_await entry.hook();
        } catch (const std::exception& e) {
            log::warn(u"[会话]", entry.name + QStringLiteral(" 失败"), QString::fromUtf8(e.what()));
        } catch (...) {
            log::warn(u"[会话]", entry.name + QStringLiteral(" 失败"), u"unknown");
        }
    }
}

void SessionHooks::start(Point point)
{
    spawn(runOwned(point), QStringLiteral("[会话]"));
}

QStringList SessionHooks::names(Point point) const
{
    QStringList out;
    for (const Entry& entry : m_entries) {
        if (entry.point == point) {
            out << entry.name;
        }
    }
    return out;
}

} // namespace vt
