/*
 * Gives a dialog test its own small application: services, a QML engine, a window and one page
 * filling it. The constructor prepares the services, load() then makes the page and shows the
 * window, and the remaining helpers find items and click them as a user would. Nothing is shared
 * between two fixtures, so each test starts without open dialogs.
 */
#pragma once

#include "composition/services/services.h"
#include "core/i18n/app_i18n.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "manual_clock.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>
#include <memory>

// A window with one QML item filling it, on an engine with a container of its own: English
// texts, desktop features on and a manual clock.
struct KitFixture {
    std::unique_ptr<vt::ServiceContainer> container = std::make_unique<vt::ServiceContainer>();
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    // Owned by the container; valid as long as the container is.
    vt::test::ManualClock* clock = nullptr;
    // Owned by the fixture. It stays null until load() succeeds, and deleting null in the
    // destructor is harmless.
    QQuickItem* root = nullptr;

    explicit KitFixture(bool desktopFeatures = true, const QString& language = QStringLiteral("en"))
    {
        vt::registerServices(*container);
        // Replaces the registered clock, so it follows registerServices() and precedes the first
        // get(). Time then moves only when a test calls advance().
        clock = &container->override<vt::Clock>(std::make_unique<vt::test::ManualClock>());
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        container->attachTo(engine.get());
        container->get<vt::AppI18n>().loadNow(language);
        container->get<vt::DesktopFlags>().setFeatures(desktopFeatures);
    }

    ~KitFixture()
    {
        // The window is only the visual parent of root and would not delete it. The page goes
        // while its engine and the services still exist.
        delete root;
        window.reset();
        engine.reset();
        container.reset();
    }

    [[nodiscard]] vt::Dialogs& dialogs() const { return container->get<vt::Dialogs>(); }

    // Loads `qml` (a whole file's text) filling a window of the given size and shows it.
    bool load(const QByteArray& qml, int width, int height = 800)
    {
        // Returns false, leaving no object behind, when the text does not compile or its root is
        // not an item.
        window->resize(width, height);
        QQmlComponent component(engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Harness.qml")));
        QObject* made = component.create();
        if (!made) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        root = qobject_cast<QQuickItem*>(made);
        if (!root) {
            delete made;
            return false;
        }
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(width, height));
        window->show();
        window->requestActivate();
        // Key events need an active window, so tests check this result before they type.
        return QTest::qWaitForWindowActive(window.get());
    }

    // A component made from QML text in this engine (for sheets and own dialogs).
    std::unique_ptr<QQmlComponent> component(const QByteArray& qml) const
    {
        // Errors are only logged here; the component is returned even then, never null.
        auto made = std::make_unique<QQmlComponent>(engine.get());
        made->setData(qml, QUrl(QStringLiteral("qrc:/test/Content.qml")));
        if (made->isError()) {
            qWarning().noquote() << made->errorString();
        }
        return made;
    }

    // The first visible item of that object name anywhere in the window (popups included).
    [[nodiscard]] QQuickItem* find(const QString& name) const
    {
        // Depth first, parents before children. isVisible() also takes hidden ancestors into
        // account, so items in a hidden branch are not found.
        std::function<QQuickItem*(QQuickItem*)> walk = [&](QQuickItem* item) -> QQuickItem* {
            if (item->objectName() == name && item->isVisible()) {
                return item;
            }
            const QList<QQuickItem*> children = item->childItems();
            for (QQuickItem* child : children) {
                if (QQuickItem* hit = walk(child)) {
                    return hit;
                }
            }
            return nullptr;
        };
        return walk(window->contentItem());
    }

    [[nodiscard]] bool popupOpen() const
    {
        // Being current is not enough: a popup that has not finished opening does not count yet.
        QObject* popup = dialogs().currentPopup();
        return popup && popup->property("opened").toBool();
    }

    void click(QQuickItem* item) const
    {
        // The item must not be null. The click goes through the window at the item's centre, so
        // anything lying on top receives it instead.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void clickAt(QPoint point) const { QTest::mouseClick(window.get(), Qt::LeftButton, {}, point); }
};
