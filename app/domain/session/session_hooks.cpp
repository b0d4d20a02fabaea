#include "domain/session/session_hooks.h"

#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QPointer>

#include <exception>

namespace vt {

void SessionHooks::add(Point point, QString name, Hook hook)
{
    m_entries.append({ point, std::move(name), std::move(hook) });
}

QCoro::Task<> SessionHooks::run(Point point)
{
    // A copy: work added while this runs waits for the next time.
    const QList<Entry> entries = m_entries;
    // The hooks reach the services by reference: once this object is gone (the engine is being
    // torn down while a hook waited), the rest must not run.
    const QPointer<SessionHooks> self(this);
    for (const Entry& entry : entries) {
        if (!self) {
            co_return;
        }
        if (entry.point != point) {
            continue;
        }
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
    spawn(this, run(point), QStringLiteral("[会话]"));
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
