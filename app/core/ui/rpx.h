#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace vt {

class AppSizeContext;

// The attaching type of the layout unit: `Rpx.unit`, `Rpx.customBarHeight`,
// `Rpx.statusBarHeight`, `Rpx.bottomSafeHeight`, and `Rpx.scope` to mark a layout scope.
class Rpx : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Rpx is used as an attached type only")
    QML_ATTACHED(vt::AppSizeContext)
public:
    static AppSizeContext* qmlAttachedProperties(QObject* object);

    // C++ callers: x layout units of `item` in logical pixels.
    [[nodiscard]] static qreal of(QQuickItem* item, qreal x);
};

} // namespace vt
