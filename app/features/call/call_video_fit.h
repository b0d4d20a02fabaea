#pragma once

#include <QObject>
#include <QSizeF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vt {

// How a video fills its view: cover crops the frame to fill the view, contain shows the whole
// frame with bars.
enum class VideoFit { cover, contain };

// Share of the frame still visible when it is scaled to cover the view (1 for empty sizes).
[[nodiscard]] double coverVisibleFraction(QSizeF frame, QSizeF view);
// Covering would crop away more than 35% of the frame.
[[nodiscard]] bool coverCropsTooMuch(QSizeF frame, QSizeF view);
// The user's choice when there is one; else cover unless covering crops too much.
[[nodiscard]] VideoFit fitFor(
    std::optional<QSizeF> frame, QSizeF view, std::optional<bool> fill = std::nullopt);

// The fit rule for the call screens: `CallVideoFit.cover(frame, view, fill)` where fill is
// true, false or undefined (automatic).
class CallVideoFit : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE static bool cover(const QSizeF& frame, const QSizeF& view, const QVariant& fill);
};

} // namespace vt
