#pragma once

#include <QColor>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The sizes, badges and colours of the media and card bubbles: pure functions, so the
// bubbles only lay out what these answer.
class BubbleLayout : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // How a picture fills its box.
    enum class Fit { Fill, FitHeight, FitWidth, Cover, Contain };
    Q_ENUM(Fit)

    // A picture's box in px; a side below 0 is free (it follows the picture's ratio).
    struct Box {
        Fit fit = Fit::FitWidth;
        double width = -1;
        double height = -1;
    };

    // Room a media bubble may take: the window less the avatars and margins.
    static constexpr double kSideRoom = 260;

    using QObject::QObject;

    [[nodiscard]] static Box imageBox(qint64 fixMode, double w, double h, double windowWidth);
    [[nodiscard]] static QSizeF videoBox(double w, double h, double windowWidth);
    // A voice bubble's width in design units: longer clips are wider, within 180 to 460.
    [[nodiscard]] static double voiceWidth(qint64 seconds);
    // Arcs of the voice wave at a point of its cycle (0 to 1): 1, 2, then 3.
    [[nodiscard]] static int waveArcs(double progress);
    // The extension in capitals, its first four letters, or "?" for none.
    [[nodiscard]] static QString badgeText(const QString& extension);
    [[nodiscard]] static QColor badgeColor(const QString& extension);

    // The same for QML: {fit, width, height}.
    Q_INVOKABLE static QVariantMap imageBoxOf(
        qint64 fixMode, double w, double h, double windowWidth);
    Q_INVOKABLE static QSizeF videoBoxOf(double w, double h, double windowWidth)
    {
        return videoBox(w, h, windowWidth);
    }
    Q_INVOKABLE static double voiceWidthOf(qint64 seconds) { return voiceWidth(seconds); }
    Q_INVOKABLE static int waveArcsAt(double progress) { return waveArcs(progress); }
};

} // namespace vt
