/*
 * Shows the kit's dialogs, sheets, menus and popovers as coroutines that finish when the popup
 * closes. The public methods pick a QML file or component, fill a property map and pass both to
 * present(), which creates the popup, opens it and waits for its answer through a PopupResult.
 * anchorItem() decides which window is used, and the wide-layout rule decides between desktop and
 * phone forms. A popup that cannot be made gives the same invalid QVariant as a dismissed one,
 * with a warning in the log.
 */
#include "core/ui/dialogs.h"

#include "core/ui/desktop_flags.h"
#include "core/ui/desktop_layout.h"
#include "core/util/clock.h"
#include "core/util/engine_service.h"
#include "core/util/log.h"

#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <QCoroSignal>

#include <memory>

namespace vt {

namespace {

QUrl kitUrl(const char* file)
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Ui/") + QLatin1String(file));
}

// Turns the rows into maps so that QML can read them by key; their order is kept.
QVariantList menuRows(const QList<AppMenuItem>& items)
{
    QVariantList rows;
    rows.reserve(items.size());
    for (const AppMenuItem& item : items) {
        rows.append(QVariantMap { { QStringLiteral("value"), item.value },
            { QStringLiteral("label"), item.label }, { QStringLiteral("enabled"), item.enabled } });
    }
    return rows;
}

// JavaScript values that reach C++ as QJSValue become plain variants.
QVariant plain(QVariant value)
{
    // Callers test the exact type of the answer, such as bool or QString, and a value still
    // wrapped in a QJSValue would fail that test.
    if (value.metaType() == QMetaType::fromType<QJSValue>()) {
        return value.value<QJSValue>().toVariant();
    }
    return value;
}

} // namespace

// Receives the `finished(var)` signal of one kit popup (a QML signal, connected by name);
// the first answer wins, a popup destroyed before it closes answers nothing.
class PopupResult : public QObject {
    Q_OBJECT
public:
    // present() reads this before it waits, to notice an answer that arrived while the popup was
    // opening.
    bool delivered = false;
    QVariant value;

public Q_SLOTS:
    void deliver(const QVariant& result)
    {
        // A popup that answered true and is destroyed later also delivers an invalid value from
        // `destroyed`; that second call is dropped here and true stays.
        if (delivered) {
            return;
        }
        delivered = true;
        value = result;
        Q_EMIT ready(result);
    }

Q_SIGNALS:
    void ready(const QVariant& result);
};

bool desktopFeaturesFor(const QObject* context)
{
    if (DesktopFlags* flags = context ? engineService<DesktopFlags>(qmlEngine(context)) : nullptr) {
        return flags->features();
    }
    // The same value a new DesktopFlags starts with, so callers without a container see the
    // default behaviour.
    return !DesktopFlags::underTest();
}

bool desktopOverlayLayout(const QQuickItem* context)
{
    return DesktopFlags::isWide(desktopFeaturesFor(context), realWindowWidth(context));
}

Dialogs::Dialogs(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_clock(clock)
{
}

QCoro::Task<bool> Dialogs::showZavixConfirm(
    QQuickItem* context, QString message, ConfirmOptions options)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("message"), message);
    properties.insert(QStringLiteral("danger"), options.danger);
    // A label that is not given stays out of the map, so the dialog keeps its own value for it.
    if (options.cancelLabel) {
        properties.insert(QStringLiteral("cancelLabel"), *options.cancelLabel);
    }
    if (options.confirmLabel) {
        properties.insert(QStringLiteral("confirmLabel"), *options.confirmLabel);
    }
    const QVariant result
        = co_await present(context, kitUrl("ZavixConfirmDialog.qml"), nullptr, properties);
    // The type check comes first because toBool() alone would also turn a number such as 1 or a
    // text such as "cancel" into true.
    co_return result.metaType() == QMetaType::fromType<bool>() && result.toBool();
}

QCoro::Task<> Dialogs::showZavixAlert(QQuickItem* context, QString message)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("message"), message);
    co_await present(context, kitUrl("ZavixAlertDialog.qml"), nullptr, properties);
}

QCoro::Task<std::optional<QString>> Dialogs::showTextPrompt(
    QQuickItem* context, QString title, QString initialText)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("initialText"), initialText);
    const QVariant result
        = co_await present(context, kitUrl("TextPromptDialog.qml"), nullptr, properties);
    // Tells a cancelled prompt from an empty one: an invalid answer gives nothing, "" gives an
    // empty string and "  hi " gives "hi".
    if (result.metaType() != QMetaType::fromType<QString>()) {
        co_return std::nullopt;
    }
    co_return result.toString().trimmed();
}

QCoro::Task<> Dialogs::showSuccessCheck(QQuickItem* context, QString caption)
{
    Clock& clock = m_clock;
    QVariantMap properties;
    properties.insert(QStringLiteral("caption"), caption);
    // Named first: GCC 12 mishandles a lambda converted inside a co_await expression.
    std::function<void(QObject*)> onOpen = [&clock](QObject* popup) {
        // The timer belongs to the popup: a popup gone early takes its timer along.
        ClockTimer* timer = clock.createTimer(popup).release();
        timer->setSingleShot(true);
        // The popup is also the context of the connection, so the lambda cannot run once the popup
        // is gone. `done` is called by name because it is reached through a plain QObject.
        QObject::connect(timer, &ClockTimer::timeout, popup,
            [popup] { QMetaObject::invokeMethod(popup, "done", Q_ARG(QVariant, QVariant())); });
        timer->start(kSuccessCheckMs);
    };
    const QUrl url = kitUrl("SuccessCheckDialog.qml");
    co_await present(context, url, nullptr, properties, std::move(onOpen));
}

QCoro::Task<QVariant> Dialogs::showAppSheet(QQuickItem* context, QQmlComponent* content,
    QVariantMap contentProperties, QColor background, SheetOptions options)
{
    // The anchor is resolved before the layout is chosen, so a call without a usable context is
    // judged by the overlay layer's window, the one the sheet will open in. With no anchor at all
    // the phone form is picked, and present() then logs and answers an invalid value.
    QQuickItem* anchor = anchorItem(context);
    const bool desktop = anchor && desktopOverlayLayout(anchor);
    QVariantMap properties;
    properties.insert(QStringLiteral("content"), QVariant::fromValue(content));
    properties.insert(QStringLiteral("contentProperties"), contentProperties);
    properties.insert(QStringLiteral("sheetColor"), background);
    if (!desktop) {
        properties.insert(QStringLiteral("isScrollControlled"), options.isScrollControlled);
        properties.insert(QStringLiteral("topRadius"), options.topRadius);
        properties.insert(QStringLiteral("maxSheetWidth"), options.maxWidth);
        properties.insert(QStringLiteral("maxSheetHeight"), options.maxHeight);
    }
    const QUrl url = kitUrl(desktop ? "DesktopSheetDialog.qml" : "AppBottomSheet.qml");
    co_return co_await present(anchor, url, nullptr, properties);
}

QCoro::Task<QVariant> Dialogs::showAppSheet(QQuickItem* context, QUrl content,
    QVariantMap contentProperties, QColor background, SheetOptions options)
{
    QQmlComponent* component = componentFor(anchorItem(context), content);
    // componentFor() has already logged the reason, so the caller just gets the answer of a
    // dismissed sheet.
    if (!component) {
        co_return QVariant();
    }
    co_return co_await showAppSheet(
        context, component, std::move(contentProperties), background, options);
}

QCoro::Task<QVariant> Dialogs::showAppContextMenu(
    QQuickItem* context, QPointF globalPosition, QList<AppMenuItem> items)
{
    QQuickItem* anchor = anchorItem(context);
    QRectF position(globalPosition, QSizeF(1, 1));
    if (anchor && anchor->window()) {
        // Menu positions are in window coordinates: with the window's content at (100, 50) on
        // screen, a click at (340, 250) becomes (240, 200). The size stays 1 by 1.
        position.moveTopLeft(anchor->window()->contentItem()->mapFromGlobal(globalPosition));
    }
    co_return co_await showAppMenu(anchor, position, std::move(items));
}

QCoro::Task<QVariant> Dialogs::showAppMenu(
    QQuickItem* context, QRectF position, QList<AppMenuItem> items)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("items"), menuRows(items));
    properties.insert(QStringLiteral("position"), position);
    co_return co_await present(context, kitUrl("AppMenuPopup.qml"), nullptr, properties);
}

QCoro::Task<QVariant> Dialogs::showAnchoredMenu(QQuickItem* anchor, QList<AppMenuItem> items)
{
    QQuickItem* context = anchorItem(anchor);
    const QRectF below = appMenuPosition(context, anchor, kMenuGap);
    QVariantMap properties;
    properties.insert(QStringLiteral("items"), menuRows(items));
    properties.insert(QStringLiteral("position"), below);
    if (anchor && anchor->window()) {
        // Where the menu goes when it does not fit below: its bottom this far above the anchor.
        const QPointF top = anchor->mapToScene(QPointF(0, 0));
        // An anchor whose top is at y 500 gives 494. Without a window the anchor has no usable
        // place, so this stays unset and the position comes from `context`.
        properties.insert(QStringLiteral("flipBottom"), top.y() - kMenuGap);
    }
    co_return co_await present(context, kitUrl("AppMenuPopup.qml"), nullptr, properties);
}

QCoro::Task<QVariant> Dialogs::showChoice(QQuickItem* anchor, QList<AppMenuItem> items,
    QQmlComponent* sheet, QVariantMap sheetProperties, QColor background, SheetOptions options)
{
    // Resolved only to choose the form; the original `anchor` is passed on, so the menu still
    // opens at the control itself.
    QQuickItem* context = anchorItem(anchor);
    if (context && desktopOverlayLayout(context)) {
        co_return co_await showAnchoredMenu(anchor, std::move(items));
    }
    co_return co_await showAppSheet(anchor, sheet, std::move(sheetProperties), background, options);
}

QCoro::Task<QVariant> Dialogs::showChoice(QQuickItem* anchor, QList<AppMenuItem> items, QUrl sheet,
    QVariantMap sheetProperties, QColor background, SheetOptions options)
{
    QQuickItem* context = anchorItem(anchor);
    if (context && desktopOverlayLayout(context)) {
        co_return co_await showAnchoredMenu(anchor, std::move(items));
    }
    // The file is turned into a component only on this path; the wide layout shows `items` and
    // never loads it.
    co_return co_await showAppSheet(
        anchor, std::move(sheet), std::move(sheetProperties), background, options);
}

QCoro::Task<QVariant> Dialogs::showPopover(
    QQuickItem* anchor, QQmlComponent* content, QVariantMap contentProperties)
{
    QQuickItem* context = anchorItem(anchor);
    if (!context || !content) {
        co_return QVariant();
    }
    // An anchor that is missing or out of its window is replaced by the context item, whose
    // rectangle then places the popover.
    QQuickItem* box = anchor && anchor->window() ? anchor : context;
    QVariantMap properties;
    properties.insert(QStringLiteral("content"), QVariant::fromValue(content));
    properties.insert(QStringLiteral("contentProperties"), contentProperties);
    // Scene coordinates, because present() parents the popup to the window's content item.
    properties.insert(QStringLiteral("anchorRect"),
        box->mapRectToScene(QRectF(0, 0, box->width(), box->height())));
    properties.insert(QStringLiteral("gap"), kMenuGap);
    co_return co_await present(context, kitUrl("AnchoredPopover.qml"), nullptr, properties);
}

QCoro::Task<QVariant> Dialogs::showAnchoredSheet(QQuickItem* anchor, QQmlComponent* content,
    QVariantMap contentProperties, QColor background, SheetOptions options)
{
    QQuickItem* context = anchorItem(anchor);
    if (context && desktopOverlayLayout(context)) {
        // Added on the popover path only. `contentProperties` was passed by value, so the caller's
        // map does not change.
        contentProperties.insert(QStringLiteral("desktop"), true);
        co_return co_await showPopover(anchor, content, std::move(contentProperties));
    }
    co_return co_await showAppSheet(
        anchor, content, std::move(contentProperties), background, options);
}

QCoro::Task<QVariant> Dialogs::showAnchoredSheet(QQuickItem* anchor, QUrl content,
    QVariantMap contentProperties, QColor background, SheetOptions options)
{
    // Both forms need the content here, so the component is made before the form is chosen, unlike
    // in showChoice().
    QQmlComponent* component = componentFor(anchorItem(anchor), content);
    if (!component) {
        co_return QVariant();
    }
    co_return co_await showAnchoredSheet(
        anchor, component, std::move(contentProperties), background, options);
}

QCoro::Task<QVariant> Dialogs::showDialog(
    QQuickItem* context, QQmlComponent* component, QVariantMap properties)
{
    // The empty URL is not used when a component is given: present() builds one from the URL only
    // if `component` is null.
    co_return co_await present(context, QUrl(), component, std::move(properties));
}

QCoro::Task<QVariant> Dialogs::showDialog(QQuickItem* context, QUrl url, QVariantMap properties)
{
    QQmlComponent* component = componentFor(anchorItem(context), url);
    if (!component) {
        co_return QVariant();
    }
    co_return co_await present(context, QUrl(), component, std::move(properties));
}

QQmlComponent* Dialogs::componentFor(QQuickItem* context, const QUrl& url)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine) {
        log::warn(u"[窗口]", u"没有可以弹出对话框的窗口", url.fileName());
        return nullptr;
    }
    // A reference into the hash, so the assignment below fills the entry. The engine owns the
    // component, and the QPointer turns null when the engine is destroyed, so a later engine at
    // the same address gets a fresh component and not a dangling one.
    QPointer<QQmlComponent>& kept = m_components[qMakePair(engine, url)];
    if (!kept) {
        kept = new QQmlComponent(engine, url, engine);
    }
    if (kept->isError()) {
        log::warn(u"[窗口]", u"对话框创建失败", kept->errorString());
        return nullptr;
    }
    return kept;
}

QCoro::Task<QList<QUrl>> Dialogs::showOpenFiles(QQuickItem* context, QString nameFilter)
{
    QVariantMap properties;
    properties.insert(QStringLiteral("nameFilter"), nameFilter);
    const QVariant answer
        = co_await present(context, kitUrl("OpenFilesDialog.qml"), nullptr, properties);
    QList<QUrl> urls;
    // A cancelled dialog answers no list, which toList() turns into an empty one. Entries that are
    // not valid URLs are skipped.
    for (const QVariant& item : answer.toList()) {
        const QUrl url = item.toUrl();
        if (url.isValid()) {
            urls.append(url);
        }
    }
    co_return urls;
}

QRectF Dialogs::appMenuPosition(QQuickItem* context, QQuickItem* anchor, qreal gap)
{
    QQuickItem* box = anchor && anchor->window() ? anchor : context;
    if (!box) {
        return {};
    }
    const QRectF rect = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    // An anchor at (20, 100) sized 120 by 40 with gap 6 gives (20, 146), width 120 and height 0.
    return { rect.left(), rect.bottom() + gap, rect.width(), 0 };
}

void Dialogs::attachOverlay(QQuickItem* layer)
{
    m_layer = layer;
}

void Dialogs::detachOverlay(QQuickItem* layer)
{
    // If a new layer attaches before the old one detaches, the late call from the old one must not
    // clear the new one.
    if (m_layer == layer) {
        m_layer = nullptr;
    }
}

QObject* Dialogs::currentPopup() const
{
    // Searched from the newest, so with nested dialogs the one opened last is found. Entries of
    // popups already destroyed are null and passed over.
    for (auto it = m_open.crbegin(); it != m_open.crend(); ++it) {
        if (*it) {
            return it->data();
        }
    }
    return nullptr;
}

QQuickItem* Dialogs::anchorItem(QQuickItem* context) const
{
    // An item that has left its window counts as no context and falls back to the layer, which
    // must be in a window itself.
    if (context && context->window()) {
        return context;
    }
    return m_layer && m_layer->window() ? m_layer.data() : nullptr;
}

// The common path of all popups. Arguments are taken by value because they live in the coroutine
// while it is suspended. The raw item pointers are used only before the wait, since the page
// behind them may be gone afterwards.
QCoro::Task<QVariant> Dialogs::present(QQuickItem* context, QUrl url, QQmlComponent* component,
    QVariantMap properties, std::function<void(QObject*)> onOpen)
{
    QQuickItem* anchor = anchorItem(context);
    QQmlEngine* engine = anchor ? qmlEngine(anchor) : nullptr;
    if (!engine) {
        log::warn(u"[窗口]", u"没有可以弹出对话框的窗口", url.fileName());
        co_return QVariant();
    }
    // Lives in the coroutine until the popup has answered; a component passed in stays with its
    // owner.
    std::unique_ptr<QQmlComponent> owned;
    if (!component) {
        owned = std::make_unique<QQmlComponent>(engine, url);
        component = owned.get();
    }
    // Not ready means failed or still loading; neither can create an object now.
    if (!component->isReady()) {
        log::warn(u"[窗口]", u"对话框创建失败", component->errorString());
        co_return QVariant();
    }
    QQuickItem* host = anchor->window()->contentItem();
    properties.insert(QStringLiteral("parent"), QVariant::fromValue(host));
    // A component declared in a page (bound or not) is made in the page's context: the
    // engine's root context refuses a bound one.
    QObject* made
        = component->createWithInitialProperties(properties, component->creationContext());
    if (!made) {
        log::warn(u"[窗口]", u"对话框创建失败", component->errorString());
        co_return QVariant();
    }
    // C++ ownership keeps the JavaScript garbage collector from deleting the popup, and the parent
    // ties it to the window: closing the window destroys it, which ends the wait below.
    QQmlEngine::setObjectOwnership(made, QQmlEngine::CppOwnership);
    made->setParent(host);
    const QPointer<QObject> popup(made);
    const QPointer<Dialogs> self(this);

    auto result = std::make_unique<PopupResult>();
    PopupResult* sink = result.get();
    // Connected before open(), so an answer given while opening is not lost.
    QObject::connect(made, SIGNAL(finished(QVariant)), sink, SLOT(deliver(QVariant)));
    QObject::connect(made, &QObject::destroyed, sink, [sink] { sink->deliver(QVariant()); });
    m_open.append(popup);
    QMetaObject::invokeMethod(made, "open");
    if (onOpen) {
        onOpen(made);
    }
    Q_EMIT popupOpened(made);

    QVariant value = sink->value;
    // `ready` is emitted once, so waiting after the answer has come would never end.
    if (!sink->delivered) {
        value = co_await qCoro(sink, &PopupResult::ready);
    }
    if (popup) {
        // Deleted later because this code may be running inside the popup's own `finished` signal.
        popup->deleteLater();
    }
    // This object can be destroyed during the wait, so its members are touched only after this
    // check.
    if (self) {
        self->m_open.removeAll(popup);
        self->m_open.removeAll(QPointer<QObject>());
    }
    co_return plain(value);
}

} // namespace vt

#include "dialogs.moc"
