#pragma once

#include "composition/composition.h"
#include "core/router/app_router.h"
#include "core/router/session_guard.h"
#include "core/ui/desktop_flags.h"
#include "core/util/service_container.h"
#include "prefs.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// A window with one QML item in it, on an engine that sees the app's modules and a
// composed container of its own.
struct ShellFixture {
    // The sign-in page reads the preference store.
    QTemporaryDir prefsDir;
    std::unique_ptr<vt::CredentialStore> prefs
        = vt::test::openPrefs(prefsDir.filePath(QStringLiteral("prefs.ini")));
    std::unique_ptr<vt::ServiceContainer> container = std::make_unique<vt::ServiceContainer>();
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    QQuickItem* root = nullptr;

    explicit ShellFixture(bool desktopFeatures = true)
    {
        // The sign-in page's services keep their files in the test locations.
        QStandardPaths::setTestModeEnabled(true);
        container->provide<vt::CredentialStore>(prefs.get());
        vt::composeMainWindow(*container);
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        container->attachTo(engine.get());
        auto& flags = container->get<vt::DesktopFlags>();
        flags.setShell(true);
        flags.setFeatures(desktopFeatures);
    }

    ~ShellFixture()
    {
        delete root;
        window.reset();
        engine.reset();
        container.reset();
    }

    [[nodiscard]] vt::DesktopFlags& flags() const { return container->get<vt::DesktopFlags>(); }

    // Loads `qml` (a whole file's text) filling a window of the given size and shows it.
    bool load(const QByteArray& qml, int width, int height = 700)
    {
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
        window->resize(width, height);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(width, height));
        QObject::connect(
            window.get(), &QWindow::widthChanged, root, [this](int w) { root->setWidth(w); });
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    void resize(int width) { window->resize(width, window->height()); }

    template <typename T = QQuickItem> [[nodiscard]] T* find(const char* name) const
    {
        return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // Saves what the window shows when VT_SCREENSHOT_DIR is set (for looking at it by eye).
    void screenshot(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            window->grabWindow().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }
};
