#pragma once

// QML on a real window for screen tests: an engine of its own over a container's services,
// and the look-ups the tests use to reach items.
#include "core/i18n/locale_choice.h"
#include "core/util/service_container.h"
#include "waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <functional>
#include <optional>

namespace vt::test {

// The first item named `name` at or under `item`, visible or not, depth first.
inline QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// The first visible item named `name` at or under `item`, depth first, never looking inside
// a hidden item.
inline QQuickItem* findVisibleItem(QQuickItem* item, const QString& name)
{
    if (!item || !item->isVisible()) {
        return nullptr;
    }
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findVisibleItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Every visible item named `name` at or under `root`, depth first.
inline QList<QQuickItem*> visibleItems(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> out;
    if (!root) {
        return out;
    }
    if (root->objectName() == name && root->isVisible()) {
        out << root;
    }
    for (QQuickItem* child : root->childItems()) {
        out << visibleItems(child, name);
    }
    return out;
}

// Waits until `find` answers an item that stays at the same place in the scene (a list's
// delegates may still be moving, a column not yet laid out); answers its centre there, or
// nothing when none settled within `timeout` ms. Still means unchanged across a drawn frame,
// or for 100 ms when the window draws none: two looks between frames see a layout that has
// not run yet as still.
inline std::optional<QPointF> settledCentre(
    const std::function<QQuickItem*()>& find, int timeout = 5000)
{
    std::optional<QRectF> at;
    // Counted on the render thread where there is one.
    std::atomic<int> frames = 0;
    QElapsedTimer unchanged;
    unchanged.start();
    QMetaObject::Connection counting;
    QQuickWindow* watched = nullptr;
    const bool settled = QTest::qWaitFor(
        [&] {
            QQuickItem* item = find();
            if (item && item->window() != watched) {
                QObject::disconnect(counting);
                watched = item->window();
                counting = QObject::connect(
                    watched, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
            }
            const std::optional<QRectF> now = item
                ? std::optional<QRectF>(item->mapRectToScene(item->boundingRect()))
                : std::nullopt;
            if (!now || now != at) {
                at = now;
                frames = 0;
                unchanged.restart();
                return false;
            }
            return frames > 0 || unchanged.elapsed() >= 100;
        },
        scaledMs(timeout));
    QObject::disconnect(counting);
    return settled ? std::optional<QPointF>(at->center()) : std::nullopt;
}

// True when `signal` fires within `timeout` ms of the call.
template <typename Obj, typename Signal> bool waitFor(Obj* o, Signal signal, int timeout = 10000)
{
    QSignalSpy spy(o, signal);
    return spy.wait(scaledMs(timeout));
}

// A harness (the routed main window, or QML of the test's own) on a real window, its engine
// attached to the container as an engine of the app is.
class ScreenWindow {
public:
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = nullptr;

    explicit ScreenWindow(ServiceContainer& container)
    {
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        container.attachTo(&engine);
    }
    ~ScreenWindow()
    {
        delete root;
        // Views release their delegates later; the pages' controllers in them go now, while
        // the services they report to on leaving are still there.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ScreenWindow(const ScreenWindow&) = delete;
    ScreenWindow& operator=(const ScreenWindow&) = delete;

    // Builds `qml` with its required `properties` and shows it filling a window of that size;
    // the root follows the window's width.
    bool show(
        const QByteArray& qml, int width, const QVariantMap& properties = {}, int height = 800)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Harness.qml")));
        root = qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties));
        if (!root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        window.resize(width, height);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, height));
        QObject::connect(
            &window, &QWindow::widthChanged, root, [this](int w) { root->setWidth(w); });
        window.show();
        return QTest::qWaitForWindowExposed(&window);
    }

    // The routed part of the main window, as the shell shows it.
    bool showApp(int width, int height = 800)
    {
        return show("import QtQuick\nimport Vantorell.Shell\nRootApp {}\n", width, {}, height);
    }

    void resize(int width) { window.resize(width, window.height()); }

    // The first visible item of that name strictly under `under` (the whole window when
    // none), breadth first: pages, sheets and the delegates of views alike.
    [[nodiscard]] QQuickItem* find(const QString& name, QQuickItem* under = nullptr) const
    {
        QQuickItem* start = under ? under : window.contentItem();
        QList<QQuickItem*> queue { start };
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (!item->isVisible()) {
                continue;
            }
            if (item != start && item->objectName() == name) {
                return item;
            }
            queue << item->childItems();
        }
        return nullptr;
    }

    // The router view's current page (on the main window).
    [[nodiscard]] QQuickItem* page() const
    {
        auto* view = root ? root->property("routerView").value<QQuickItem*>() : nullptr;
        return view ? view->property("currentItem").value<QQuickItem*>() : nullptr;
    }
    // True once the router view has finished its transition.
    [[nodiscard]] bool settled() const
    {
        auto* view = root ? root->property("routerView").value<QQuickItem*>() : nullptr;
        return view && !view->property("busy").toBool();
    }
    // The first visible item of that name on the current page.
    [[nodiscard]] QQuickItem* findOnPage(const QString& name) const
    {
        QQuickItem* start = page();
        return start ? find(name, start) : nullptr;
    }

    // The controller of the page or part that holds `item`.
    template <typename T> [[nodiscard]] T* controllerOf(QQuickItem* item) const
    {
        for (; item; item = item->parentItem()) {
            if (auto* c = qobject_cast<T*>(item->property("controller").value<QObject*>())) {
                return c;
            }
        }
        return nullptr;
    }

    // With VT_SCREENSHOT_DIR set: the window as <dir>/<name>.png once it has settled, giving
    // it at most `settleMs` to (0: as it is now, for a picture that never holds still).
    void screenshot(const QString& name, int settleMs = 3000)
    {
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            const QImage shot = settleMs > 0 ? settledGrab(window, settleMs) : window.grabWindow();
            shot.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }
};

// The languages of the screen pictures: VT_SCREENSHOT_LANGS (comma separated), else English
// and simplified Chinese.
inline QStringList screenshotLanguages()
{
    QStringList languages = qEnvironmentVariable("VT_SCREENSHOT_LANGS").split(u',');
    languages.removeAll(QString());
    return languages.isEmpty() ? QStringList { QStringLiteral("en"), QStringLiteral("zh-Hans") }
                               : languages;
}

// One data row per language the client ships, its code in the column "language": for the
// tests that check every translation.
inline void addLanguageRows()
{
    QTest::addColumn<QString>("language");
    for (const LocaleOption& option : locale_codes::options()) {
        QTest::newRow(qPrintable(option.code)) << option.code;
    }
}

// Whether the window, as it shows now, has dark pixels (text in the body colours) inside
// `item`'s box: the item is drawn and nothing covers it.
inline bool showsInk(QQuickWindow& window, QQuickItem* item)
{
    if (!item || !item->isVisible() || item->width() <= 0 || item->height() <= 0) {
        return false;
    }
    const QImage shot = window.grabWindow();
    const qreal dpr = shot.devicePixelRatio();
    const QRectF box = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    const QRect pixels
        = QRectF(box.topLeft() * dpr, box.size() * dpr).toAlignedRect().intersected(shot.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            if (qGray(shot.pixel(x, y)) < 96) {
                return true;
            }
        }
    }
    return false;
}

// The texts at or under `item` that show cut: elided, or wider than their own box without
// wrapping. Hidden items count only with `hiddenToo` (a page's later steps, say).
inline QStringList cutTexts(QQuickItem* item, bool hiddenToo = false)
{
    QStringList cut;
    if (!item || (!hiddenToo && !item->isVisible())) {
        return cut;
    }
    if (item->inherits("QQuickText") && item->width() > 0) {
        const QString text = item->property("text").toString();
        const bool noWrap = item->property("wrapMode").toInt() == 0;
        const bool noElide = item->property("elide").toInt() == Qt::ElideNone;
        const bool wider = item->property("contentWidth").toReal() > item->width() + 1;
        if (!text.isEmpty()
            && (item->property("truncated").toBool() || (noWrap && noElide && wider))) {
            cut << text;
        }
    }
    const QList<QQuickItem*> children = item->childItems();
    for (QQuickItem* child : children) {
        cut << cutTexts(child, hiddenToo);
    }
    return cut;
}

// A left click in the middle of the item, through its window.
inline void click(QQuickItem* item)
{
    QVERIFY(item);
    const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, at);
}

// A click on the item named `name` on the page, once the router view has settled: the stack
// view takes no press while a page slides in, and on a loaded machine the slide can still run
// after the page has loaded its content. An animator slides the page, so its items' places do
// not change while it runs and they look still.
inline void click(ScreenWindow& w, const QString& name)
{
    QTRY_VERIFY_WITH_TIMEOUT(w.settled(), 15000);
    const auto at = settledCentre([&] { return w.findOnPage(name); });
    QVERIFY2(at, qPrintable(name));
    QTest::mouseClick(&w.window, Qt::LeftButton, {}, at->toPoint());
}

} // namespace vt::test
