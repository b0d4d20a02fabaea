/*
 * Adapts the C++ Dialogs service to calls made from QML. Arguments arrive as loose JavaScript
 * values, so the helpers at the top turn option maps and item lists into typed structs, filling in
 * defaults for what the caller left out. The methods then forward to the one Dialogs held by
 * reference, and the task it answers is converted to a QmlTask that QML can chain with then(). No
 * dialog state is kept here.
 */
#include "core/ui/dialogs_qml.h"

#include "core/ui/dialogs.h"
#include "core/util/engine_service.h"

#include <QQmlEngine>
#include <QQuickItem>

#include <QCoroQml>

#include <mutex>

namespace vt {

namespace {

// Keeps one item per row, in order. A row that is not an object reads as an empty map and becomes
// an enabled item with a blank label, not a gap. The value stays a QVariant, so the caller gets
// back the type it put in.
QList<AppMenuItem> menuItems(const QVariantList& rows)
{
    QList<AppMenuItem> items;
    items.reserve(rows.size());
    for (const QVariant& row : rows) {
        const QVariantMap map = row.toMap();
        // An item is enabled unless told otherwise: a missing, undefined or null `enabled` counts
        // as true, while false or 0 disables it. A plain toBool() would turn every row without the
        // key into a disabled one.
        const QVariant enabled = map.value(QStringLiteral("enabled"));
        items.append(
            { map.value(QStringLiteral("value")), map.value(QStringLiteral("label")).toString(),
                !enabled.isValid() || enabled.isNull() || enabled.toBool() });
    }
    return items;
}

// Keeps "not given" apart from "given but empty": a missing or null key gives nullopt, while ""
// gives an engaged, empty string.
std::optional<QString> textOption(const QVariantMap& options, const QString& key)
{
    const QVariant value = options.value(key);
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    return value.toString();
}

// The ok flag, not the value, decides on the fallback, so an explicit 0 survives. With a fallback
// of -1, 0 gives 0, "12" gives 12, and a missing key or "wide" gives -1.
qreal numberOption(const QVariantMap& options, const QString& key, qreal fallback)
{
    bool ok = false;
    const qreal value = options.value(key).toReal(&ok);
    return ok ? value : fallback;
}

SheetOptions sheetOptions(const QVariantMap& options)
{
    SheetOptions sheet;
    sheet.isScrollControlled = options.value(QStringLiteral("isScrollControlled")).toBool();
    // The radius falls back to 0, but the two limits fall back to -1, which keeps an absent limit
    // distinct from a given 0.
    sheet.topRadius = numberOption(options, QStringLiteral("topRadius"), 0);
    sheet.maxWidth = numberOption(options, QStringLiteral("maxWidth"), -1);
    sheet.maxHeight = numberOption(options, QStringLiteral("maxHeight"), -1);
    return sheet;
}

} // namespace

// Only a reference is stored, so the Dialogs object must outlive this one.
DialogsQml::DialogsQml(Dialogs& dialogs)
    : m_dialogs(dialogs)
{
    // Type registration is process-wide while this object may be built more than once, hence the
    // once_flag. Doing it here puts it ahead of any QmlTask returned to QML.
    static std::once_flag registered;
    std::call_once(registered, [] { QCoro::Qml::registerTypes(); });
}

DialogsQml* DialogsQml::create(QQmlEngine*, QJSEngine* jsEngine)
{
    return engineService<DialogsQml>(jsEngine);
}

QCoro::QmlTask DialogsQml::showZavixConfirm(
    QQuickItem* context, const QString& message, const QVariantMap& options)
{
    ConfirmOptions confirm;
    confirm.cancelLabel = textOption(options, QStringLiteral("cancelLabel"));
    confirm.confirmLabel = textOption(options, QStringLiteral("confirmLabel"));
    confirm.danger = options.value(QStringLiteral("danger")).toBool();
    return m_dialogs.showZavixConfirm(context, message, confirm);
}

QCoro::QmlTask DialogsQml::showZavixAlert(QQuickItem* context, const QString& message)
{
    return m_dialogs.showZavixAlert(context, message);
}

QCoro::QmlTask DialogsQml::showTextPrompt(
    QQuickItem* context, const QString& title, const QString& initialText)
{
    return m_dialogs.showTextPrompt(context, title, initialText)
        .then([](std::optional<QString> text) -> QVariant {
            // QML has no notion of std::optional. An invalid QVariant reaches it as undefined, so
            // a cancelled prompt differs from one answered with an empty string.
            return text ? QVariant(*text) : QVariant();
        });
}

QCoro::QmlTask DialogsQml::showSuccessCheck(QQuickItem* context, const QString& caption)
{
    return m_dialogs.showSuccessCheck(context, caption);
}

QCoro::QmlTask DialogsQml::showAppSheet(QQuickItem* context, QQmlComponent* content,
    const QColor& background, const QVariantMap& options)
{
    // `properties` travels in the same options map but is meant for the content, so it is taken
    // out here; sheetOptions() does not read it.
    return m_dialogs.showAppSheet(context, content,
        options.value(QStringLiteral("properties")).toMap(), background, sheetOptions(options));
}

QCoro::QmlTask DialogsQml::showChoice(QQuickItem* anchor, const QVariantList& items,
    QQmlComponent* sheet, const QColor& background, const QVariantMap& options)
{
    return m_dialogs.showChoice(anchor, menuItems(items), sheet,
        options.value(QStringLiteral("properties")).toMap(), background, sheetOptions(options));
}

QCoro::QmlTask DialogsQml::showAppContextMenu(
    QQuickItem* context, const QPointF& globalPosition, const QVariantList& items)
{
    return m_dialogs.showAppContextMenu(context, globalPosition, menuItems(items));
}

QCoro::QmlTask DialogsQml::showAppMenu(
    QQuickItem* context, const QRectF& position, const QVariantList& items)
{
    return m_dialogs.showAppMenu(context, position, menuItems(items));
}

QRectF DialogsQml::appMenuPosition(QQuickItem* context, QQuickItem* anchor, qreal gap)
{
    // Answers at once rather than through a task, with a rectangle of the type showAppMenu() takes
    // as its position.
    return Dialogs::appMenuPosition(context, anchor, gap);
}

QCoro::QmlTask DialogsQml::showDialog(
    QQuickItem* context, QQmlComponent* component, const QVariantMap& properties)
{
    return m_dialogs.showDialog(context, component, properties);
}

bool DialogsQml::desktopOverlayLayout(QQuickItem* context) const
{
    // The vt:: prefix is needed: without it the name would resolve to this member and the call
    // would recurse forever.
    return vt::desktopOverlayLayout(context);
}

void DialogsQml::attachOverlay(QQuickItem* layer)
{
    m_dialogs.attachOverlay(layer);
}

void DialogsQml::detachOverlay(QQuickItem* layer)
{
    m_dialogs.detachOverlay(layer);
}

} // namespace vt
