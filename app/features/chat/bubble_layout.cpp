/*
 * Works out the sizes, badge text and badge colours of media bubbles from plain numbers and
 * strings, keeping no state except a colour table built on first use. Videos, and images without a
 * fixed side, share one rule: a box wider than the window less kSideRoom is scaled down with its
 * ratio kept. QML gets the image result as a map through imageBoxOf().
 */
#include "features/chat/bubble_layout.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace vt {

BubbleLayout::Box BubbleLayout::imageBox(qint64 fixMode, double w, double h, double windowWidth)
{
    const double maxW = windowWidth - kSideRoom;
    // A window of 260 or less leaves no positive maxW; the factor then stays 1 instead of turning
    // zero or negative.
    const auto scaleFor = [maxW](double width) {
        return width > maxW && width > 0 && maxW > 0 ? maxW / width : 1.0;
    };
    const bool sized = w > 0 && h > 0;
    if (fixMode == 3 && sized) {
        const double s = scaleFor(w);
        return { Fit::Fill, w * s, h * s };
    }
    if (fixMode == 2) {
        return { Fit::FitHeight, -1, 240 };
    }
    if (fixMode == 1) {
        return { Fit::FitWidth, 200, -1 };
    }
    // In a 400 wide window maxW is 140, so an 800 by 400 picture starts as 200 by 100 and shrinks
    // by 0.7 to 140 by 70.
    if (sized && w > h) {
        const double s = scaleFor(200);
        return { Fit::Cover, 200 * s, 200 * h / w * s };
    }
    if (sized) {
        const double width = 240 * w / h;
        const double s = scaleFor(width);
        return { Fit::Cover, width * s, 240 * s };
    }
    return { Fit::FitWidth, 120, -1 };
}

QSizeF BubbleLayout::videoBox(double w, double h, double windowWidth)
{
    QSizeF box(200, 120);
    if (w > 0 && h > 0) {
        box = w > h ? QSizeF(200, 200 * h / w) : QSizeF(240 * w / h, 240);
    }
    const double maxW = windowWidth - kSideRoom;
    if (box.width() > maxW && maxW > 0) {
        box *= maxW / box.width();
    }
    return box;
}

double BubbleLayout::voiceWidth(qint64 seconds)
{
    // A 10 second clip gives 270; from 32 seconds on the width stays at 460.
    return std::clamp(180.0 + 9.0 * double(std::max<qint64>(seconds, 0)), 180.0, 460.0);
}

int BubbleLayout::waveArcs(double progress)
{
    // At progress 1.0 the sum is 4, so the clamp is what holds it at 3 arcs.
    return std::clamp(int(std::floor(progress * 3)) + 1, 1, 3);
}

QString BubbleLayout::badgeText(const QString& extension)
{
    return extension.isEmpty() ? QStringLiteral("?") : extension.toUpper().left(4);
}

QColor BubbleLayout::badgeColor(const QString& extension)
{
    static const QHash<QString, QColor> colours = [] {
        QHash<QString, QColor> map;
        const auto put = [&map](std::initializer_list<const char*> keys, const char* colour) {
            for (const char* key : keys) {
                map.insert(QString::fromLatin1(key), QColor(QString::fromLatin1(colour)));
            }
        };
        put({ "pdf" }, "#E5483C");
        put({ "doc", "docx" }, "#2F7BE5");
        put({ "xls", "xlsx" }, "#2E9E5B");
        put({ "ppt", "pptx" }, "#F0812D");
        put({ "zip", "rar", "7z" }, "#8A55D6");
        put({ "mp3", "wav", "m4a" }, "#F2A516");
        put({ "mp4", "mov", "avi" }, "#1A9C9C");
        return map;
    }();
    // The match is exact and the keys are lower case, so extensions must come in lower case to get
    // their colour.
    return colours.value(extension, QColor(QStringLiteral("#5F6368")));
}

QVariantMap BubbleLayout::imageBoxOf(qint64 fixMode, double w, double h, double windowWidth)
{
    const Box box = imageBox(fixMode, w, h, windowWidth);
    // The picture's fill as QML's Image.fillMode: Stretch 0, PreserveAspectFit 1,
    // PreserveAspectCrop 2.
    const int fillMode = box.fit == Fit::Fill ? 0 : (box.fit == Fit::Cover ? 2 : 1);
    return { { QStringLiteral("fit"), int(box.fit) }, { QStringLiteral("fillMode"), fillMode },
        { QStringLiteral("width"), box.width }, { QStringLiteral("height"), box.height } };
}

} // namespace vt
