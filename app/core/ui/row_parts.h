#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>

class QQmlEngine;

namespace vt::rowparts {

// What list rows laid out from C++ share: the Theme singleton, their seldom-shown parts made
// from files on first use, and placing as QML's anchors and fonts would.

// The Theme singleton of `engine` (null without one).
[[nodiscard]] QObject* theme(QQmlEngine* engine);

// A part made from `url` (compiled once per engine) in `row`'s context as a child of
// `parentItem`, with `initial` properties; null (with a warning) when it cannot be made.
QQuickItem* make(
    QQuickItem* row, QQuickItem* parentItem, const QString& url, const QVariantMap& initial = {});

// The part in `slot`, made from `url` on first use as a child of `parentItem` (else of
// `row`; with `initial` properties, in the row's context) and shown; hidden and null when
// not `shown`.
QQuickItem* show(QQuickItem* row, QPointer<QQuickItem>& slot, const QString& url, bool shown,
    const QVariantMap& initial = {}, QQuickItem* parentItem = nullptr);

// Half an extent as centring anchors take it: an odd whole part is rounded up, which keeps a
// centred item on whole pixels.
[[nodiscard]] inline qreal centre(qreal extent)
{
    return static_cast<int>(extent) % 2 != 0 ? (extent + 1) / 2 : extent / 2;
}

// A Text item's pixel size as QML's font.pixelSize sets it (rounded to whole pixels).
void setPixelSize(QQuickItem* text, qreal size);

// QQuickImageBase::Ready.
inline constexpr int kImageReady = 1;

} // namespace vt::rowparts
