/*
 * Decides whether links open in the link window: yes in a child window, elsewhere only while
 * DesktopFlags exists and reports its features on.
 */
#include "domain/window/link_window_flags.h"

#include "core/ui/desktop_flags.h"

namespace vt {

LinkWindowFlags::LinkWindowFlags(DesktopFlags& flags, QObject* parent)
    : QObject(parent)
    , m_flags(&flags)
{
    connect(&flags, &DesktopFlags::featuresChanged, this, &LinkWindowFlags::changed);
}

bool LinkWindowFlags::linkWindow() const
{
    return m_child || (m_flags && m_flags->features());
}

void LinkWindowFlags::setChildWindow(bool web)
{
    m_child = true;
    m_webWindowHost = web;
    Q_EMIT changed();
}

} // namespace vt
