#pragma once

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <optional>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace vt {

class Clock;

// A row of a popup menu: what the menu answers when the row is chosen, and its label.
struct AppMenuItem {
    QVariant value;
    QString label;
    // A disabled row is greyed and ignores clicks.
    bool enabled = true;
};

struct ConfirmOptions {
    // The translations of "common.cancel" and "common.ok" when not given.
    std::optional<QString> cancelLabel;
    std::optional<QString> confirmLabel;
    bool danger = false;
};

// How a sheet looks when it opens as a bottom sheet; the desktop sheet window ignores them.
struct SheetOptions {
    bool isScrollControlled = false;
    // Radius of the two top corners.
    qreal topRadius = 0;
    // Width and height limits; negative for the bottom sheet's own.
    qreal maxWidth = -1;
    qreal maxHeight = -1;
};

// Desktop-only behaviour for the engine of `context`: its container's desktop-features flag;
// without a container, on unless the process runs under the test runner.
[[nodiscard]] bool desktopFeaturesFor(const QObject* context);
// Dialogs and sheets take their desktop form: desktop features on and the real window at
// least 900 wide.
[[nodiscard]] bool desktopOverlayLayout(const QQuickItem* context);

// The kit's dialogs, sheets and menus. Each opens over the window of `context` (or, with no
// context, over the window whose DialogLayer attached itself) and completes when it closes.
// One per engine; QML reaches it through the `Dialogs` singleton.
class Dialogs : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSuccessCheckMs = 1400;
    static constexpr qreal kMenuGap = 6;

    Dialogs(Clock& clock, QObject* parent);

    // True only when the dialog closed with true: cancel, the barrier and back give false.
    QCoro::Task<bool> showZavixConfirm(
        QQuickItem* context, QString message, ConfirmOptions options = {});
    QCoro::Task<> showZavixAlert(QQuickItem* context, QString message);
    // The confirmed text trimmed (possibly empty), or nothing when cancelled or dismissed.
    QCoro::Task<std::optional<QString>> showTextPrompt(
        QQuickItem* context, QString title, QString initialText);
    // Cannot be dismissed; closes itself 1400 ms after it opened (on the engine's Clock).
    QCoro::Task<> showSuccessCheck(QQuickItem* context, QString caption);
    // `content` is created with `contentProperties`; a `done(result)` signal on it closes the
    // sheet with that result. Dismissed: an invalid QVariant.
    QCoro::Task<QVariant> showAppSheet(QQuickItem* context, QQmlComponent* content,
        QVariantMap contentProperties, QColor background, SheetOptions options = {});
    // The same with the content made from the QML file at `content`.
    QCoro::Task<QVariant> showAppSheet(QQuickItem* context, QUrl content,
        QVariantMap contentProperties, QColor background, SheetOptions options = {});
    // A popup menu whose top-left corner sits at `globalPosition` (screen coordinates).
    QCoro::Task<QVariant> showAppContextMenu(
        QQuickItem* context, QPointF globalPosition, QList<AppMenuItem> items);
    // A popup menu placed at `position`, in the window's coordinates (see appMenuPosition).
    QCoro::Task<QVariant> showAppMenu(
        QQuickItem* context, QRectF position, QList<AppMenuItem> items);
    // A menu under `anchor` (the control that opens it), or above it when the window has no
    // room below; answers the chosen value, invalid when dismissed.
    QCoro::Task<QVariant> showAnchoredMenu(QQuickItem* anchor, QList<AppMenuItem> items);
    // A short choice of actions: on the wide desktop layout the menu of showAnchoredMenu,
    // elsewhere the phone's sheet made from `sheet`, which answers the same values.
    QCoro::Task<QVariant> showChoice(QQuickItem* anchor, QList<AppMenuItem> items,
        QQmlComponent* sheet, QVariantMap sheetProperties, QColor background,
        SheetOptions options = {});
    QCoro::Task<QVariant> showChoice(QQuickItem* anchor, QList<AppMenuItem> items, QUrl sheet,
        QVariantMap sheetProperties, QColor background, SheetOptions options = {});
    // `content` (its `done(result)` closes it) in a popover at `anchor`, the control that
    // opens it: under it, or above it when the window has no room below, and right-aligned
    // to an anchor in the window's right half. Dismissed: an invalid QVariant.
    QCoro::Task<QVariant> showPopover(
        QQuickItem* anchor, QQmlComponent* content, QVariantMap contentProperties);
    // A sheet with a header of its own: on the wide desktop layout the popover of showPopover,
    // its content made with `desktop: true` (the content declares that property), elsewhere
    // the sheet of showAppSheet.
    QCoro::Task<QVariant> showAnchoredSheet(QQuickItem* anchor, QQmlComponent* content,
        QVariantMap contentProperties, QColor background, SheetOptions options = {});
    // The same with the content made from the QML file at `content`.
    QCoro::Task<QVariant> showAnchoredSheet(QQuickItem* anchor, QUrl content,
        QVariantMap contentProperties, QColor background, SheetOptions options = {});
    // A dialog of the caller's own (usually a ZavixDialogBox) made from `component`.
    QCoro::Task<QVariant> showDialog(
        QQuickItem* context, QQmlComponent* component, QVariantMap properties = {});
    // The same, made from the QML file at `url`.
    QCoro::Task<QVariant> showDialog(QQuickItem* context, QUrl url, QVariantMap properties = {});

    // The toolkit's open-file dialog with multiple selection; `nameFilter` in Qt's form
    // ("Images (*.png *.jpg)"), empty for any file. The chosen files, empty when cancelled.
    QCoro::Task<QList<QUrl>> showOpenFiles(QQuickItem* context, QString nameFilter);

    // Where a menu opens under `anchor` (or under `context` when there is no anchor): its
    // left edge, `gap` below its bottom edge, in the window's coordinates.
    [[nodiscard]] static QRectF appMenuPosition(
        QQuickItem* context, QQuickItem* anchor, qreal gap = kMenuGap);

    // The layer that context-less callers open over (DialogLayer.qml).
    void attachOverlay(QQuickItem* layer);
    void detachOverlay(QQuickItem* layer);
    // That layer while it is in a window; none before the window shows its root.
    [[nodiscard]] QQuickItem* overlay() const { return anchorItem(nullptr); }

    // The popup on screen, for tests and for closing from outside.
    [[nodiscard]] QObject* currentPopup() const;

Q_SIGNALS:
    // A popup opened (tests look at it).
    void popupOpened(QObject* popup);

private:
    // Makes the popup from `url` (or `component`) over the window of `context`, opens it and
    // answers what it closed with. `onOpen` runs once the popup is open.
    QCoro::Task<QVariant> present(QQuickItem* context, QUrl url, QQmlComponent* component,
        QVariantMap properties, std::function<void(QObject*)> onOpen = {});
    [[nodiscard]] QQuickItem* anchorItem(QQuickItem* context) const;
    // The component of a caller's file for the engine of `context`, made once and kept with
    // that engine: what a sheet makes from it may outlive the sheet's closing.
    [[nodiscard]] QQmlComponent* componentFor(QQuickItem* context, const QUrl& url);

    Clock& m_clock;
    QPointer<QQuickItem> m_layer;
    QList<QPointer<QObject>> m_open;
    QHash<QPair<const QQmlEngine*, QUrl>, QPointer<QQmlComponent>> m_components;
};

} // namespace vt
