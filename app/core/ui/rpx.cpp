/*
 * Converts an item's layout units to logical pixels through its attached AppSizeContext, which is
 * created on first use.
 */
#include "core/ui/rpx.h"

#include "core/ui/app_size_context.h"

#include <QQmlEngine>
#include <QQuickItem>

namespace vt {

AppSizeContext* Rpx::qmlAttachedProperties(QObject* object)
{
    return new AppSizeContext(object);
}

qreal Rpx::of(QQuickItem* item, qreal x)
{
    auto* context = qobject_cast<AppSizeContext*>(qmlAttachedPropertiesObject<Rpx>(item, true));
    return context ? context->rpx(x) : 0;
}

} // namespace vt
