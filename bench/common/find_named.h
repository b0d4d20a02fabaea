#pragma once

#include <QQuickItem>
#include <QString>

namespace vt::bench {

// The first item under `item` (itself included) with this object name, or null.
inline QQuickItem* findNamed(QQuickItem* item, const QString& name)
{
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findNamed(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace vt::bench
