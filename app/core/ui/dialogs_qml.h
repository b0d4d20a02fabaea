#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoroQmlTask>

class QQmlComponent;
class QQmlEngine;
class QJSEngine;
#include <QQuickItem>

namespace vt {

class Dialogs;

// The engine's Dialogs as the QML singleton `Dialogs`. Each show function answers a QmlTask:
//   Dialogs.showZavixConfirm(item, text, { danger: true }).then(ok => ...)
class DialogsQml : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Dialogs)
    QML_SINGLETON
public:
    // Not default-constructible: Qt 6.4 would make the singleton itself and skip create().
    explicit DialogsQml(Dialogs& dialogs);

    static DialogsQml* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // options: cancelLabel, confirmLabel, danger. Answers true or false.
    Q_INVOKABLE QCoro::QmlTask showZavixConfirm(
        QQuickItem* context, const QString& message, const QVariantMap& options = {});
    Q_INVOKABLE QCoro::QmlTask showZavixAlert(QQuickItem* context, const QString& message);
    // Answers the trimmed text, or undefined when cancelled.
    Q_INVOKABLE QCoro::QmlTask showTextPrompt(
        QQuickItem* context, const QString& title, const QString& initialText = {});
    Q_INVOKABLE QCoro::QmlTask showSuccessCheck(QQuickItem* context, const QString& caption);
    // options: isScrollControlled, topRadius, maxWidth, maxHeight, properties (for the
    // content). The content may declare `signal done(var result)` to close the sheet.
    Q_INVOKABLE QCoro::QmlTask showAppSheet(QQuickItem* context, QQmlComponent* content,
        const QColor& background, const QVariantMap& options = {});
    // items: [{ value, label }, ...]. Answers the chosen value or undefined.
    Q_INVOKABLE QCoro::QmlTask showAppContextMenu(
        QQuickItem* context, const QPointF& globalPosition, const QVariantList& items);
    Q_INVOKABLE QCoro::QmlTask showAppMenu(
        QQuickItem* context, const QRectF& position, const QVariantList& items);
    Q_INVOKABLE QRectF appMenuPosition(QQuickItem* context, QQuickItem* anchor, qreal gap = 6);
    // items: [{ value, label, enabled }, ...]. A menu under `anchor` on the wide desktop layout,
    // else the sheet made from `sheet` with `options` as for showAppSheet.
    Q_INVOKABLE QCoro::QmlTask showChoice(QQuickItem* anchor, const QVariantList& items,
        QQmlComponent* sheet, const QColor& background, const QVariantMap& options = {});
    Q_INVOKABLE QCoro::QmlTask showDialog(
        QQuickItem* context, QQmlComponent* component, const QVariantMap& properties = {});

    Q_INVOKABLE bool desktopOverlayLayout(QQuickItem* context) const;
    Q_INVOKABLE void attachOverlay(QQuickItem* layer);
    Q_INVOKABLE void detachOverlay(QQuickItem* layer);

private:
    Dialogs& m_dialogs;
};

} // namespace vt
