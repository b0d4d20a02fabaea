/*
 * Drives the login form's QML controls with synthetic mouse and key events in a real window, then
 * checks the properties, signals and services they affect. Before each test a fresh service
 * container, preferences file and QML engine are built, with the clock and system languages
 * replaced by fixed ones. A test first calls load() to create the form, then uses find() and
 * click() to reach controls by object name. The later tests follow a language choice from the chip
 * through the popup into the locale controller and the stored preference. Teardown releases
 * everything in dependency order, so no state passes from one test to the next.
 */
#include "await.h"
#include "composition/services/services.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/i18n/system_locales.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "features/login/language_picker.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <functional>
#include <memory>

using namespace vt;

namespace {

// Stands in for the machine's language list, so that following the system gives the same language
// wherever the tests run.
class FixedLocales : public SystemLocales {
public:
    explicit FixedLocales(QStringList names)
        : m_names(std::move(names))
    {
    }
    QStringList preferred() const override { return m_names; }
    QStringList m_names;
};

// The page owns the state and the controls report to it: the check box shows page.remember and
// changes it only through onToggled, while submits and lastEdit record what the controls emitted
// so that a test can read it back from the root item.
const QByteArray kForm = R"(
import QtQuick
import Vantorell.Login
AuthScaffold {
    id: page
    siteName: "Vantorell"
    property int submits: 0
    property bool remember: false
    property bool busy: false
    property string lastEdit
    AuthBrand { siteName: "Vantorell"; intro: "Welcome back" }
    AuthCard {
        AuthFormRow {
            label: "Account"
            AuthTextField { objectName: "plainField"; icon: "person"; hint: "Phone"; onEdited: (t) => page.lastEdit = t }
        }
        AuthFormRow {
            label: "Password"
            AuthTextField { objectName: "secretField"; icon: "lock"; obscure: true }
        }
        AuthFormRow {
            label: "Code"
            AuthTextField {
                objectName: "codeField"; icon: "shield"; maximumLength: 6
                inputMethodHints: Qt.ImhDigitsOnly
                trailing: AuthCodeButton { label: "Send" }
            }
        }
        AuthCheckBox { objectName: "remember"; label: "Remember me"; value: page.remember; onToggled: (v) => page.remember = v }
        AuthButton { objectName: "submit"; label: "Sign in"; busy: page.busy; onClicked: page.submits++ }
        AuthSecondaryButton { label: "Register" }
        AuthTextLink { label: "Forgot password?" }
    }
}
)";

} // namespace

class TestLoginControls : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // The container receives this as a raw pointer, so it has to outlive m_container.
    std::unique_ptr<CredentialStore> m_prefs;
    std::unique_ptr<ServiceContainer> m_container;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    // Owned by hand: setParentItem() makes the window the visual parent only, so cleanup() has to
    // delete it.
    QQuickItem* m_root = nullptr;

    // Builds the QML as the window's content and returns true once the window is active, which key
    // events rely on. A QML error is logged and gives false. Call it once per test, since a second
    // call would overwrite m_root and cleanup() deletes just the one it points to.
    bool load(const QByteArray& qml, int width = 420, int height = 900)
    {
        m_window->resize(width, height);
        QQmlComponent component(m_engine.get());
        component.setData(qml, QUrl(QStringLiteral("qrc:/test/Form.qml")));
        m_root = qobject_cast<QQuickItem*>(component.create());
        if (!m_root) {
            qWarning().noquote() << component.errorString();
            return false;
        }
        m_root->setParentItem(m_window->contentItem());
        m_root->setSize(QSizeF(width, height));
        m_window->show();
        m_window->requestActivate();
        return QTest::qWaitForWindowActive(m_window.get());
    }

    // Walks the visual tree depth first and returns the first visible item with that name, or
    // null. Hidden items do not match, so a null result can mean absent or merely not shown.
    // Starting at the window's content item instead of m_root also reaches items placed beside the
    // form.
    [[nodiscard]] QQuickItem* find(const QString& name) const
    {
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

    // Sends the click through the window at the item's centre, so whatever lies on top there
    // receives it: a 40 by 20 item at scene position (100, 50) is clicked at (120, 60). On a null
    // item QVERIFY records the failure and returns from this helper only; the calling test goes
    // on.
    void click(QQuickItem* item) const
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    [[nodiscard]] LocaleController& locale() const { return m_container->get<LocaleController>(); }

private Q_SLOTS:
    void initTestCase() { qunsetenv("VANTORELL_UNDER_TEST"); }

    // Runs before each test and each data row. The replacements are registered ahead of the first
    // get() here, so the locale controller is first asked for with the fixed clock and the fr-FR
    // list already in place.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = vt::test::openPrefs(m_dir->filePath(QStringLiteral("prefs.ini")));
        m_container = std::make_unique<ServiceContainer>();
        vt::registerServices(*m_container);
        m_container->provide<CredentialStore>(m_prefs.get());
        m_container->override<Clock>(std::make_unique<test::ManualClock>());
        m_container->override<SystemLocales>(
            std::make_unique<FixedLocales>(QStringList { QStringLiteral("fr-FR") }));
        m_container->get<AppI18n>().loadNow(locale().code());
        m_container->get<DesktopFlags>().setFeatures(true);
        m_engine = std::make_unique<QQmlEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        m_container->attachTo(m_engine.get());
        m_window = std::make_unique<QQuickWindow>();
    }

    // Releases users before what they use: the root item before its window and engine, the engine
    // before the container attached to it, and the preferences last because the container holds a
    // raw pointer to them. A failed load() leaves m_root null, which delete accepts. The temporary
    // directory stays until the next init() replaces it.
    void cleanup()
    {
        delete m_root;
        m_root = nullptr;
        m_window.reset();
        m_engine.reset();
        m_container.reset();
        m_prefs.reset();
    }

    void obscureFieldStartsHiddenAndTheEyeShowsIt()
    {
        QVERIFY(load(kForm));
        QQuickItem* plain = find(QStringLiteral("plainField"));
        QQuickItem* secret = find(QStringLiteral("secretField"));
        QVERIFY(plain && secret);
        // findChild() ignores visibility, unlike find(), so it can fetch the eye of a plain field
        // and show that it exists but is hidden.
        QVERIFY(!plain->findChild<QQuickItem*>(QStringLiteral("authFieldEye"))->isVisible());

        auto* input = secret->findChild<QQuickItem*>(QStringLiteral("authFieldInput"));
        auto* eye = secret->findChild<QQuickItem*>(QStringLiteral("authFieldEye"));
        QVERIFY(input && eye && eye->isVisible());
        input->setProperty("text", QStringLiteral("s3cret"));
        QVERIFY(secret->property("hidden").toBool());
        // Only the displayed text is masked: six characters in "s3cret" give six bullets.
        QCOMPARE(input->property("displayText").toString(), QStringLiteral("••••••"));
        QCOMPARE(eye->property("name").toString(), u"eyeOff");

        click(eye);
        QVERIFY(!secret->property("hidden").toBool());
        QCOMPARE(input->property("displayText").toString(), u"s3cret");
        QCOMPARE(eye->property("name").toString(), u"eye");
        click(eye);
        QVERIFY(secret->property("hidden").toBool());
    }

    void maximumLengthRefusesMoreAndShowsNoCounter()
    {
        QVERIFY(load(kForm));
        QQuickItem* field = find(QStringLiteral("codeField"));
        auto* input = field->findChild<QQuickItem*>(QStringLiteral("authFieldInput"));
        click(input);
        // Key events go to the window's focus item, so typing has to wait until the click has
        // moved focus here.
        QTRY_VERIFY(input->hasActiveFocus());
        // Focused: green border on white (animated).
        auto* box = field->findChild<QQuickItem*>(QStringLiteral("authFieldBox"));
        // The border is a grouped property, so it is read as an object first and its colour
        // second. The comparison retries until the animation reaches the final colour; QColor
        // built from a plain RGB number is opaque.
        QTRY_COMPARE(box->property("border").value<QObject*>()->property("color").value<QColor>(),
            QColor(0x07C160));
        for (char c : QByteArray("1234567")) {
            if (c) {
                QTest::keyClick(m_window.get(), c);
            }
        }
        // Seven keys were sent against a maximumLength of 6, so the last one, 7, is dropped.
        QCOMPARE(field->property("text").toString(), u"123456");
        QVERIFY(!find(QStringLiteral("counter")));
        // The send-code control sits inside the field.
        QVERIFY(find(QStringLiteral("authCodeButton")));
    }

    // Each edit overwrites lastEdit with the whole text, so it is "1" after the first key and "13"
    // after the second.
    void typingReportsEveryChange()
    {
        QVERIFY(load(kForm));
        auto* input = find(QStringLiteral("plainField"))
                          ->findChild<QQuickItem*>(QStringLiteral("authFieldInput"));
        click(input);
        QTest::keyClick(m_window.get(), '1');
        QTest::keyClick(m_window.get(), '3');
        QCOMPARE(m_root->property("lastEdit").toString(), u"13");
    }

    // The box emits the value it wants and the page's handler stores it, which updates the box
    // through its binding. Starting from false, the first click emits true; the second emits false
    // only because the page accepted the first.
    void checkBoxAsksForTheOppositeValue()
    {
        QVERIFY(load(kForm));
        QQuickItem* box = find(QStringLiteral("remember"));
        // The signal is declared in QML and has no C++ member to point at, hence the string form.
        QSignalSpy toggled(box, SIGNAL(toggled(bool)));
        click(box);
        QCOMPARE(toggled.count(), 1);
        QCOMPARE(toggled.at(0).at(0).toBool(), true);
        // The owner set the new value.
        QVERIFY(box->property("value").toBool());
        click(box);
        QCOMPARE(toggled.at(1).at(0).toBool(), false);
        QVERIFY(!m_root->property("remember").toBool());
    }

    void busyButtonIgnoresTaps()
    {
        QVERIFY(load(kForm));
        m_root->setProperty("busy", true);
        click(find(QStringLiteral("authButton")));
        QCOMPARE(m_root->property("submits").toInt(), 0);
        QCOMPARE(find(QStringLiteral("authButton"))->property("color").value<QColor>(),
            QColor(0xD7F0DB));
        // The same click now counts, which shows that the earlier one was refused for being busy
        // and did not simply miss the button.
        m_root->setProperty("busy", false);
        click(find(QStringLiteral("authButton")));
        QCOMPARE(m_root->property("submits").toInt(), 1);
    }

    void footerAndChipShowWhatTheyShould()
    {
        QVERIFY(load(kForm));
        QCOMPARE(find(QStringLiteral("authFooter"))->property("text").toString(),
            u"Vantorell for Linux 1.0.1");
        // Following the system: the chip names the follow-system option in the system's
        // language (French here).
        auto& picker = m_container->get<LanguagePicker>();
        QCOMPARE(picker.currentCode(), u"system");
        QCOMPARE(
            picker.label(), m_container->get<AppI18n>().t(QStringLiteral("common.followSystem")));
        // The follow-system entry comes first, so seven others follow it.
        QCOMPARE(picker.options().size(), 8);
        QCOMPARE(
            picker.options().first().toMap().value(QStringLiteral("code")).toString(), u"system");
    }

    // start is the choice in force before the sheet opens, tap the row to click (empty means
    // dismiss), checked the row that must carry the mark, and code the language in effect
    // afterwards. choiceChanges counts signals from the sheet alone.
    void languageSheetAppliesTheChosenCode_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("tap");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("followsSystem");
        QTest::addColumn<int>("choiceChanges");
        QTest::newRow("fixed language to another") << "de"
                                                   << "ja"
                                                   << "de"
                                                   << "ja" << false << 1;
        QTest::newRow("the active language again") << "de"
                                                   << "de"
                                                   << "de"
                                                   << "de" << false << 0;
        // Tapping the system row resolves the fixed fr-FR list to "fr", while the choice itself
        // becomes "system"; that is one change.
        QTest::newRow("fixed language to the system's") << "de"
                                                        << "system"
                                                        << "de"
                                                        << "fr" << true << 1;
        QTest::newRow("system to system") << "system"
                                          << "system"
                                          << "system"
                                          << "fr" << true << 0;
        QTest::newRow("dismissed") << "es"
                                   << ""
                                   << "es"
                                   << "es" << false << 0;
    }
    void languageSheetAppliesTheChosenCode()
    {
        QFETCH(QString, start);
        QFETCH(QString, tap);
        QFETCH(QString, checked);
        QFETCH(QString, code);
        QFETCH(bool, followsSystem);
        QFETCH(int, choiceChanges);
        // A fresh preferences file already follows the system, so that case needs no setup.
        if (start != u"system") {
            test::await(locale().setLocale(start));
        }
        QVERIFY(load(kForm, 1200));
        // Created after the starting language is set, so the signal from that setup is not
        // counted.
        QSignalSpy changes(&locale(), &LocaleController::choiceChanged);

        click(find(QStringLiteral("authLanguageChip")));
        Dialogs& dialogs = m_container->get<Dialogs>();
        // Waits for the popup to finish opening before its rows are looked up and clicked.
        QTRY_VERIFY(dialogs.currentPopup() && dialogs.currentPopup()->property("opened").toBool());
        // A wide desktop window: the sheet window.
        QVERIFY(find(QStringLiteral("desktopSheetWindow")));
        QQuickItem* current = find(QStringLiteral("languageRow_") + checked);
        QVERIFY(current);
        QVERIFY(current->findChild<QQuickItem*>(QStringLiteral("languageCheck"))->isVisible());
        QCOMPARE(find(QStringLiteral("languageRow_system")) != nullptr, true);

        if (tap.isEmpty()) {
            // A point near the window's corner lies outside the sheet, so the click dismisses it
            // without choosing.
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            click(find(QStringLiteral("languageRow_") + tap));
        }
        QTRY_VERIFY(!dialogs.currentPopup());
        QTRY_COMPARE(locale().code(), code);
        QCOMPARE(locale().followsSystem(), followsSystem);
        QCOMPARE(changes.count(), choiceChanges);
        // Following the system is stored as no language at all, not as the resolved code: "system"
        // leaves nullopt even though code() is "fr".
        QCOMPARE(m_prefs->language(), followsSystem ? std::nullopt : std::optional<QString>(code));
        // The chip follows.
        QCOMPARE(m_container->get<LanguagePicker>().currentCode(),
            followsSystem ? QStringLiteral("system") : code);
    }

    // The desktop features are on here too, so the width decides the form: 420 gives a bottom
    // sheet where 1200 gives a sheet window. Picking English then moves the code from "fr" to
    // "en".
    void narrowWindowOpensABottomSheet()
    {
        QVERIFY(load(kForm, 420));
        click(find(QStringLiteral("authLanguageChip")));
        Dialogs& dialogs = m_container->get<Dialogs>();
        QTRY_VERIFY(dialogs.currentPopup() && dialogs.currentPopup()->property("opened").toBool());
        QVERIFY(find(QStringLiteral("appBottomSheet")));
        click(find(QStringLiteral("languageRow_en")));
        QTRY_COMPARE(locale().code(), u"en");
    }
};

VT_TEST_MAIN(TestLoginControls)
#include "test_login_controls.moc"
