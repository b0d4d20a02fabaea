#include "core/util/next_emission.h"

#include <utility>

namespace vt {

EmissionWake::~EmissionWake()
{
    release();
}

void EmissionWake::settle(End end)
{
    if (m_end != End::pending) {
        return;
    }
    m_end = end;
    release();
    // Queued, so the wait never resumes inside the emitter's own emission; the call is posted
    // to this object and dies with it if the wait's frame goes first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (const auto waiting = std::exchange(m_waiting, {})) {
                waiting.resume();
            }
        },
        Qt::QueuedConnection);
}

void EmissionWake::release()
{
    for (const QMetaObject::Connection& connection : std::as_const(m_connections)) {
        QObject::disconnect(connection);
    }
    m_connections.clear();
    // Stopped, not deleted: the settle may run inside the timer's own signal.
    if (m_timer) {
        m_timer->stop();
    }
}

} // namespace vt
