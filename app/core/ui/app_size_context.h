#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

namespace vt {

// The layout unit of one item, attached through `Rpx`: the width of the nearest layout scope
// divided by 750. The scope is the item's window unless the item or one of its ancestors
// sets `Rpx.scope: true` (a frame narrower than the window). Bindings such as
// `width: 180 * Rpx.unit` follow window resizes, frame resizes and reparenting.
class AppSizeContext : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal unit READ unit NOTIFY unitChanged)
    Q_PROPERTY(qreal scopeWidth READ scopeWidth NOTIFY unitChanged)
    Q_PROPERTY(qreal customBarHeight READ customBarHeight NOTIFY unitChanged)
    Q_PROPERTY(qreal statusBarHeight READ statusBarHeight CONSTANT)
    Q_PROPERTY(qreal bottomSafeHeight READ bottomSafeHeight CONSTANT)
    Q_PROPERTY(bool scope READ isScope WRITE setScope NOTIFY scopeChanged)
    // A scope that reports another width than its own to its contents (the desktop frame
    // reports 420 over the whole window); 0 reports the scope's own width.
    Q_PROPERTY(qreal reportedWidth READ reportedWidth WRITE setReportedWidth NOTIFY scopeChanged)
public:
    // The width of the design that one unit is a 750th of.
    static constexpr qreal kDesignWidth = 750.0;

    explicit AppSizeContext(QObject* attachee);

    [[nodiscard]] qreal unit() const { return m_scopeWidth / kDesignWidth; }
    [[nodiscard]] qreal rpx(qreal x) const { return unit() * x; }
    [[nodiscard]] qreal scopeWidth() const { return m_scopeWidth; }
    [[nodiscard]] qreal customBarHeight() const { return rpx(100); }
    // Desktop windows have no system bars over their content.
    [[nodiscard]] qreal statusBarHeight() const { return 0; }
    [[nodiscard]] qreal bottomSafeHeight() const { return 0; }

    [[nodiscard]] bool isScope() const { return m_scope; }
    void setScope(bool scope);
    [[nodiscard]] qreal reportedWidth() const { return m_reportedWidth; }
    void setReportedWidth(qreal width);

    // The attached context of `item`, when one was made.
    [[nodiscard]] static AppSizeContext* existingFor(QObject* object);

Q_SIGNALS:
    void unitChanged();
    void scopeChanged();

private:
    void rewire();
    void updateWidth();
    void rewireDescendants(QQuickItem* item);

    QPointer<QQuickItem> m_item;
    QPointer<QObject> m_widthSource;
    qreal m_scopeWidth = 0;
    bool m_scope = false;
    qreal m_reportedWidth = 0;
    QList<QMetaObject::Connection> m_tracking;
};

} // namespace vt
