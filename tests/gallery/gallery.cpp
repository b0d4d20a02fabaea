// Saves pictures of the sign-in controls, the kit's dialogs and pages, the desktop shell and
// the web view's fallback page in each language and window width, for looking at them by eye:
//   vt_gallery <out-dir> [language ...]
// (scripts/screenshots builds and runs it offscreen).
#include "await.h"
#include "composition/services/services.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "manual_clock.h"
#include "prefs.h"
#include "waits.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <functional>
#include <memory>

// Names the statically linked QML modules so that the linker keeps them; without this the imports
// in the scenes below would not resolve.
Q_IMPORT_QML_PLUGIN(Vantorell_UiPlugin)
Q_IMPORT_QML_PLUGIN(Vantorell_LoginPlugin)
Q_IMPORT_QML_PLUGIN(Vantorell_ShellPlugin)
Q_IMPORT_QML_PLUGIN(Vantorell_RouterPlugin)

using namespace vt;

namespace {

// The dialogs are photographed over this scene, the one here that holds a DialogLayer.
const QByteArray kForm = R"(
import QtQuick
import Vantorell.Login
import Vantorell.Ui
AuthScaffold {
    id: page
    siteName: "Vantorell"
    property bool remember: true
    AuthBrand { siteName: "Vantorell"; intro: "Welcome back" }
    AuthCard {
        AuthFormRow { label: "Account"; AuthTextField { icon: "person"; hint: "Phone" } }
        AuthFormRow { label: "Password"; AuthTextField { icon: "lock"; obscure: true } }
        AuthFormRow {
            label: "Code"
            AuthTextField {
                icon: "shield"; maximumLength: 6
                trailing: AuthCodeButton { label: "Send" }
            }
        }
        AuthCheckBox { label: "Remember me"; value: page.remember }
        AuthButton { label: "Sign in" }
        AuthSecondaryButton { label: "Register" }
        AuthTextLink { label: "Forgot password?" }
    }
    DialogLayer {}
}
)";

const QByteArray kNotFound = R"(
import QtQuick
import Vantorell.Ui
RouteNotFoundPage { path: "/no/such?x=1" }
)";

// A routed page inside the desktop shell (the grey sides and the 500 column when wide).
const QByteArray kShellPlaceholder = R"(
import QtQuick
import Vantorell.Ui
DesktopShell {
    Placeholder {
        anchors.fill: parent
        label: "/message/chat"
        detail: "ChatPage {\"id\": \"c 1\"}"
    }
}
)";

// Both texts are looked up while the scene is built, so the language has to be loaded by then.
const QByteArray kWebFallback = R"(
import QtQuick
import Vantorell.Shell
import Vantorell.Ui
WebViewFallback {
    address: "https://example.com/page"
    tipText: I18n.t("webview.desktopTip")
    openText: I18n.t("webview.openInBrowser")
}
)";

// One engine, container and window in one language and width.
class Stage {
public:
    // The order matters: services are registered first, the store and clock are put in place
    // before any service is fetched, and the language and flags are set before QML can read them.
    Stage(const QString& prefsFile, const QString& language, int width)
        : m_width(width)
        , m_prefs(test::openPrefs(prefsFile))
    {
        registerServices(m_container);
        m_container.provide<CredentialStore>(m_prefs.get());
        // The container owns the clock; the plain pointer is kept so that shoot can move time by
        // hand.
        m_clock = &m_container.override<Clock>(std::make_unique<test::ManualClock>());
        test::await(m_container.get<LocaleController>().setLocale(language));
        // Uses the code the controller settled on, which is why setting the locale is awaited
        // first.
        m_container.get<AppI18n>().loadNow(m_container.get<LocaleController>().code());
        m_container.get<DesktopFlags>().setFeatures(true);
        m_container.get<DesktopFlags>().setShell(true);
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_container.attachTo(&m_engine);
    }
    // The scene is deleted while the window, engine and container it uses still exist, then the
    // window goes.
    ~Stage()
    {
        delete m_root;
        m_window.reset();
    }

    // Replaces the scene in the same window, so services and language carry over from one scene to
    // the next. False means that the QML failed to build or the window was not exposed in time.
    bool load(const QByteArray& qml)
    {
        delete m_root;
        // Cleared at once, so that a scene that fails to build leaves no stale pointer for the
        // destructor to delete.
        m_root = nullptr;
        QQmlComponent component(&m_engine);
        // The address gives the inline text a base for resolving imports and a name in error
        // messages.
        component.setData(qml, QUrl(QStringLiteral("qrc:/gallery/Scene.qml")));
        m_root = qobject_cast<QQuickItem*>(component.create());
        if (!m_root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        m_window->resize(m_width, 800);
        m_root->setParentItem(m_window->contentItem());
        m_root->setSize(QSizeF(m_width, 800));
        m_window->show();
        return QTest::qWaitForWindowExposed(m_window.get());
    }

    [[nodiscard]] Dialogs& dialogs() { return m_container.get<Dialogs>(); }
    [[nodiscard]] test::ManualClock& clock() { return *m_clock; }
    [[nodiscard]] QQuickItem* root() const { return m_root; }
    [[nodiscard]] QQuickWindow* window() const { return m_window.get(); }

    // Waits for the popup on screen (if any) to finish opening, then for its transitions.
    QImage grab()
    {
        // Waits three seconds at most and ignores the outcome: a popup that is slow to open is
        // still photographed.
        if (QObject* popup = dialogs().currentPopup()) {
            (void)QTest::qWaitFor([popup] { return popup->property("opened").toBool(); }, 3000);
        }
        // Transitions run on the window's animation driver, not on our clock.
        return test::settledGrab(*m_window);
    }

    // Walks the visual tree depth first and returns the first visible match, or null. Hidden items
    // with the same name are passed over.
    QQuickItem* find(const QString& name) const
    {
        // A std::function, because the lambda has to call itself by name.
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
        return walk(m_window->contentItem());
    }

private:
    int m_width;
    // Members are destroyed in reverse order, so the store, which the container holds by plain
    // pointer, outlives the container, and the container outlives the engine it is attached to.
    std::unique_ptr<CredentialStore> m_prefs;
    ServiceContainer m_container;
    QQmlEngine m_engine;
    std::unique_ptr<QQuickWindow> m_window = std::make_unique<QQuickWindow>();
    test::ManualClock* m_clock = nullptr;
    QQuickItem* m_root = nullptr;
};

// Any language other than "en" gets the Chinese text, even when the rest of the interface is in a
// third language.
QString pick(const QString& language, const char* en, const char* zh)
{
    return language == u"en" ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

// Every picture of one language and width; false when a scene could not be built.
bool shoot(const QString& out, const QString& prefs, const QString& language, int width)
{
    // Gives names such as "<out>/en-1280-form.png", so pictures of different languages and widths
    // do not overwrite each other.
    const QString prefix = out + u'/' + language + u'-' + QString::number(width) + QLatin1Char('-');
    Stage stage(prefs, language, width);
    const auto save = [&](const char* name) {
        const QString file = prefix + QLatin1String(name) + QStringLiteral(".png");
        if (!stage.grab().save(file)) {
            qWarning().noquote() << "cannot write" << file;
            return false;
        }
        return true;
    };
    // Stops here on failure, because the dialogs below need this scene as their parent.
    if (!stage.load(kForm) || !save("form")) {
        return false;
    }

    Dialogs& dialogs = stage.dialogs();
    // The result is held, not awaited, while the picture is taken; awaiting it first would wait
    // for an answer that comes only with the Escape key below.
    auto confirm = dialogs.showZavixConfirm(stage.root(),
        pick(language, "Delete this chat? Its messages will be removed.",
            "删除该聊天？聊天记录将一并删除。"),
        { std::nullopt, std::nullopt, true });
    bool ok = save("confirm");
    QTest::keyClick(stage.window(), Qt::Key_Escape);
    test::await(std::move(confirm));

    auto prompt = dialogs.showTextPrompt(
        stage.root(), pick(language, "Rename", "修改备注"), QStringLiteral("Alice"));
    // Saving stands before "&& ok", so an earlier failure is remembered but does not skip this
    // picture.
    ok = save("prompt") && ok;
    QTest::keyClick(stage.window(), Qt::Key_Escape);
    test::await(std::move(prompt));

    auto success = dialogs.showSuccessCheck(stage.root(), pick(language, "Saved", "已保存"));
    ok = save("success") && ok;
    // This popup closes by time instead of a key. The clock stands still until moved, so without
    // this step the await below would not finish.
    stage.clock().advance(Dialogs::kSuccessCheckMs);
    test::await(std::move(success));

    auto menu = dialogs.showAppMenu(stage.root(), QRectF(40, 200, 1, 1),
        { { 1, pick(language, "Copy", "复制") }, { 2, pick(language, "Delete", "删除") } });
    ok = save("menu") && ok;
    QTest::keyClick(stage.window(), Qt::Key_Escape);
    test::await(std::move(menu));

    // Without a visible chip the language picture is left out, and that does not count as a
    // failure.
    if (QQuickItem* chip = stage.find(QStringLiteral("authLanguageChip"))) {
        const QPointF centre = chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2));
        QTest::mouseClick(stage.window(), Qt::LeftButton, {}, centre.toPoint());
        ok = save("language") && ok;
        // There is no task to await for this popup, so its closing is polled before the next scene
        // replaces the one below it.
        QTest::keyClick(stage.window(), Qt::Key_Escape);
        (void)QTest::qWaitFor([&dialogs] { return !dialogs.currentPopup(); }, 3000);
    }

    // From here each load deletes the previous scene. A scene that fails skips its own picture,
    // but the following ones are still tried.
    ok = stage.load(kNotFound) && save("not-found") && ok;
    ok = stage.load(kShellPlaceholder) && save("shell-placeholder") && ok;
    return stage.load(kWebFallback) && save("webview-fallback") && ok;
}

} // namespace

// Exits with 2 for a missing argument, 1 when the folder or any picture failed, and 0 when all
// were saved.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        qCritical("usage: vt_gallery <out-dir> [language ...]");
        return 2;
    }
    const QString out = args.takeFirst();
    if (args.isEmpty()) {
        args = { QStringLiteral("zh-Hans"), QStringLiteral("en") };
    }
    if (!QDir().mkpath(out)) {
        qCritical("cannot create the output folder");
        return 1;
    }
    // The pictures show the desktop look, not the test runner's.
    qunsetenv("VANTORELL_UNDER_TEST");
    // The settings live in a temporary folder, so the user's own are not touched. The stages share
    // one file, but each sets its language anew.
    QTemporaryDir prefs;
    bool ok = true;
    for (const QString& language : std::as_const(args)) {
        for (int width : { 1280, 420 }) {
            // The call comes first so that one failed combination does not stop the remaining
            // ones.
            ok = shoot(out, prefs.filePath(QStringLiteral("prefs.ini")), language, width) && ok;
        }
    }
    return ok ? 0 : 1;
}
