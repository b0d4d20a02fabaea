/*
 * Holds the foreground flag; the new value is stored before the signal, so slots reading value()
 * see it.
 */
#include "core/platform/app_foreground.h"

namespace vt {

AppForeground::AppForeground(bool initial, QObject* parent)
    : QObject(parent)
    , m_value(initial)
{
}

void AppForeground::update(bool value)
{
    if (m_value == value) {
        return;
    }
    m_value = value;
    Q_EMIT changed(value);
}

} // namespace vt
