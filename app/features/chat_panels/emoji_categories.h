#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vt {

// One of the emoji panel's ten fixed pages.
struct EmojiCategory {
    QString key;
    // The characters shown on its tab.
    QString icon;
    // Translation key of its name.
    QString nameKey;
    // Code-point texts such as "1f600" or "1f1e8-1f1f3", in page order.
    QStringList entries;

    // The icon as the tab draws it: without the emoji variation selector, which the colour
    // font does not need and this toolkit would lay out as a gap from another font.
    [[nodiscard]] QString shownIcon() const;
    // The entries' characters; "" for an entry that is not a valid emoji sequence.
    [[nodiscard]] QStringList glyphs() const;

    // The ten categories in panel order.
    [[nodiscard]] static const QList<EmojiCategory>& all();
};

} // namespace vt
