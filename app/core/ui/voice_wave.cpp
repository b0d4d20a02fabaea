/*
 * Paints a dot and concentric arcs, scaled to the item's shorter side s so that they keep their
 * proportions. The setters compare first, and emit and schedule a repaint only on a real change.
 */
#include "core/ui/voice_wave.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vt {

VoiceWave::VoiceWave(QQuickItem* parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void VoiceWave::setArcs(int arcs)
{
    arcs = std::clamp(arcs, 1, 3);
    if (arcs != m_arcs) {
        m_arcs = arcs;
        Q_EMIT changed();
        update();
    }
}

void VoiceWave::setMirrored(bool mirrored)
{
    if (mirrored != m_mirrored) {
        m_mirrored = mirrored;
        Q_EMIT changed();
        update();
    }
}

void VoiceWave::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        Q_EMIT changed();
        update();
    }
}

void VoiceWave::paint(QPainter* p)
{
    const qreal s = std::min(width(), height());
    if (s <= 0) {
        return;
    }
    p->setRenderHint(QPainter::Antialiasing);
    if (m_mirrored) {
        // Maps x to width - x: in a 100 by 100 item the dot's x of 24 lands at 76. Scaling first
        // would put the drawing outside the item.
        p->translate(width(), 0);
        p->scale(-1, 1);
    }
    const QPointF centre(0.24 * s, height() / 2);
    p->setPen(QPen(m_color, 0.085 * s, Qt::SolidLine, Qt::RoundCap));
    p->setBrush(Qt::NoBrush);
    // -0.875 rad sweeping 1.75 rad, symmetric about the horizontal (Qt counts 1/16 degrees,
    // anticlockwise).
    const int start = int(std::round(-0.875 * 180 / std::numbers::pi * 16));
    // About 1604 sixteenths from a start of -802, so an arc runs from 50 degrees below the
    // horizontal to 50 above.
    const int span = int(std::round(1.75 * 180 / std::numbers::pi * 16));
    for (int i = 0; i < m_arcs; ++i) {
        // Radii are 0.26, 0.39 and 0.52 of s; the widest arc reaches x = 0.76 s, plus half the pen
        // width.
        const qreal r = (0.26 + 0.13 * i) * s;
        p->drawArc(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), start, span);
    }
    p->setPen(Qt::NoPen);
    p->setBrush(m_color);
    p->drawEllipse(centre, 0.12 * s, 0.12 * s);
}

} // namespace vt
