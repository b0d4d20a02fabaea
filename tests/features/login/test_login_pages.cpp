#include "login_fixture.h"
#include "qr_decode.h"
#include "screen_window.h"
#include "test_main.h"

#include "core/ui/dialogs.h"
#include "features/login/desktop_login_controller.h"
#include "features/login/login_controller.h"
#include "features/login/qr_login_controller.h"
#include "waits.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QByteArray kRootQml = R"(
import QtQuick
import Vantorell.Ui
import Vantorell.Shell
Item {
    RootApp { anchors.fill: parent }
    DialogLayer { anchors.fill: parent }
}
)";

// The routed root of the main window on the fixture's container, in a window of its own.
struct PageWindow {
    LoginFixture& f;
    std::unique_ptr<QQmlEngine> engine = std::make_unique<QQmlEngine>();
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    QQuickItem* root = nullptr;
    bool exposed = false;

    PageWindow(LoginFixture& fixture, int width, int height = 800)
        : f(fixture)
    {
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        f.container().attachTo(engine.get());
        f.container().get<DesktopFlags>().setShell(true);
        QQmlComponent component(engine.get());
        component.setData(kRootQml, QUrl(QStringLiteral("qrc:/test/Harness.qml")));
        root = qobject_cast<QQuickItem*>(component.create());
        if (!root) {
            qWarning().noquote() << component.errorString();
            return;
        }
        window->resize(width, height);
        root->setParentItem(window->contentItem());
        root->setSize(QSizeF(width, height));
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
    }

    ~PageWindow()
    {
        delete root;
        window.reset();
        engine.reset();
    }

    template <typename T = QQuickItem> [[nodiscard]] T* find(const char* name) const
    {
        return root ? root->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }

    // The router view has finished its page transition (it takes no input during one).
    [[nodiscard]] bool settled() const
    {
        for (QQuickItem* item : root->findChildren<QQuickItem*>()) {
            auto* view = item->property("routerView").value<QQuickItem*>();
            if (view && view->property("busy").toBool()) {
                window->update();
                return false;
            }
        }
        return true;
    }

    // An item anywhere in the window, popups included.
    [[nodiscard]] QQuickItem* findInScene(const char* name) const
    {
        QQuickItem* top = window->contentItem();
        while (top->parentItem()) {
            top = top->parentItem();
        }
        return findItem(top, QString::fromLatin1(name));
    }

    // The text input inside a sign-in field.
    [[nodiscard]] QQuickItem* input(const char* field) const
    {
        QQuickItem* f = find(field);
        return f ? f->findChild<QQuickItem*>(QStringLiteral("authFieldInput")) : nullptr;
    }

    // The controller of the sign-in page on screen.
    template <typename T> [[nodiscard]] T* controller() const
    {
        const auto all = root->findChildren<T*>();
        return all.isEmpty() ? nullptr : all.constLast();
    }

    void click(QQuickItem* item) const
    {
        QVERIFY(item);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centre.toPoint());
    }

    void type(const QString& text) const
    {
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, window.get(), Qt::Key_unknown, c, Qt::NoModifier);
        }
    }
    void key(Qt::Key key, Qt::KeyboardModifiers mods = {}) const
    {
        QTest::keyClick(window.get(), key, mods);
    }

    // Saves what the window shows when VT_SCREENSHOT_DIR is set (for looking at it by eye).
    void screenshot(const QString& name) const
    {
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            settledGrab(*window).save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }
};

} // namespace

class TestLoginPages : public QObject {
    Q_OBJECT
private:
    DemoBackend m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_demo.start());
        // The country service is a setting: here it is the loopback backend.
        const QByteArray geo = (m_demo.loopback().apiBase() + u"/geo/one"_qs).toUtf8();
        qputenv("VANTORELL_GEOIP_URL_1", geo);
        qputenv("VANTORELL_GEOIP_URL_2", geo);
        qputenv("VANTORELL_GEOIP_URL_3", geo);
    }

    void init()
    {
        QVERIFY(m_demo.loadDefaultSeed());
        m_demo.loopback().clearScripts();
        m_demo.loopback().clearRequests();
        m_demo.loopback().dropAllConnections();
        QTRY_VERIFY(m_demo.loopback().connections().isEmpty());
    }

    // A person types a seed account on the narrow page: Tab to the hidden password, Enter
    // signs in and the guard goes home.
    // The version footer sits 40 units above the bottom edge while the page fits, and under
    // the page (reached by scrolling) when the window is too short for it: never over it.
    void footerNeverCoversThePage_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("pinned");
        QTest::newRow("fits") << 900 << true;
        QTest::newRow("too short") << 520 << false;
    }
    void footerNeverCoversThePage()
    {
        QFETCH(int, height);
        QFETCH(bool, pinned);
        LoginFixture f(m_demo);
        PageWindow w(f, 420, height);
        QVERIFY(w.root && w.exposed);
        QTRY_COMPARE(f.router().path(), u"/login"_qs);
        QTRY_VERIFY(w.settled() && w.find("loginButton"));
        QQuickItem* footer = w.find("authFooter");
        QQuickItem* body = w.find("authBody");
        QVERIFY(footer && body);
        QQuickItem* content = footer->parentItem();
        QTRY_VERIFY(body->height() > 0 && footer->height() > 0);
        const QRectF page = body->mapRectToItem(content, body->boundingRect());
        QTRY_VERIFY(footer->y() >= page.bottom());
        const qreal unit = 420.0 / 750.0;
        if (pinned) {
            QCOMPARE(footer->mapToScene(QPointF(0, footer->height())).y(), height - 40 * unit);
        } else {
            QVERIFY(page.bottom() > height);
            // Scrolled to the end, the whole footer shows inside the window.
            auto* scroll = content->parentItem();
            QVERIFY(scroll && scroll->inherits("QQuickFlickable"));
            const qreal end = scroll->property("contentHeight").toReal() - scroll->height();
            scroll->setProperty("contentY", end);
            QTRY_VERIFY(footer->mapToScene(QPointF(0, footer->height())).y() <= height);
            QVERIFY(footer->mapToScene(QPointF(0, 0)).y() >= 0);
        }
    }

    void narrowSignIn()
    {
        LoginFixture f(m_demo);
        PageWindow w(f, 420);
        QVERIFY(w.root);
        QVERIFY(w.exposed);
        QTRY_COMPARE(f.router().path(), u"/login"_qs);
        QTRY_VERIFY(w.input("loginAccount"));
        QVERIFY(!w.find("qrPanel"));
        QQuickItem* account = w.input("loginAccount");
        QQuickItem* password = w.input("loginPassword");
        QVERIFY(password);
        QCOMPARE(password->property("echoMode").toInt(), 2); // TextInput.Password

        // Nothing typed: the first check speaks.
        w.click(w.find("loginButton"));
        QTRY_COMPARE(f.notices->toasts, QStringList { f.tr("user.inputAccount") });

        w.click(account);
        QTRY_VERIFY(account->hasActiveFocus());
        w.type(u"alice"_qs);
        w.key(Qt::Key_Tab);
        QTRY_VERIFY(password->hasActiveFocus());
        w.type(u"alice-demo-1"_qs);
        auto* controller = w.controller<LoginController>();
        QVERIFY(controller);
        QCOMPARE(controller->account(), u"alice"_qs);
        QCOMPARE(controller->password(), u"alice-demo-1"_qs);
        w.screenshot(u"login-narrow"_qs);
        w.key(Qt::Key_Return);
        QTRY_VERIFY(f.store().signedIn());
        QTRY_COMPARE(f.router().path(), u"/"_qs);
    }

    // A wrong password keeps the page and the form and shows the backend's message once.
    void wrongPassword()
    {
        LoginFixture f(m_demo);
        PageWindow w(f, 420);
        QTRY_VERIFY(w.input("loginAccount"));
        auto* controller = w.controller<LoginController>();
        controller->setAccount(u"bob"_qs);
        controller->setPassword(u"nope"_qs);
        QCOMPARE(w.input("loginAccount")->property("text").toString(), u"bob"_qs);
        w.click(w.find("loginButton"));
        QTRY_COMPARE(f.notices->toasts, QStringList { u"Wrong account or password"_qs });
        QTRY_VERIFY(!controller->busy());
        negativeCheckPause(50); // proves one toast, not two
        QCOMPARE(f.notices->toasts.size(), 1);
        QCOMPARE(f.router().path(), u"/login"_qs);
        QCOMPARE(w.input("loginPassword")->property("text").toString(), u"nope"_qs);
    }

    // Code mode swaps the password row for the code row and its send-code control.
    void codeMode()
    {
        LoginFixture f(m_demo);
        PageWindow w(f, 420);
        QTRY_VERIFY(w.find("loginModeLink"));
        w.click(w.find("loginModeLink"));
        auto* controller = w.controller<LoginController>();
        QTRY_VERIFY(controller->codeMode());
        QTRY_VERIFY(w.find("loginCode")->isVisible());
        QVERIFY(!w.find("loginPassword")->isVisible());
        controller->setAccount(u"carol"_qs);
        w.screenshot(u"login-code"_qs);
        w.click(w.find("loginSendCode"));
        QTRY_VERIFY(!m_demo.issuedCode(u"carol"_qs).isEmpty());
        w.click(w.input("loginCode"));
        w.type(m_demo.issuedCode(u"carol"_qs) + u"9"_qs); // the seventh digit is refused
        QCOMPARE(controller->code(), m_demo.issuedCode(u"carol"_qs));
        w.key(Qt::Key_Enter);
        QTRY_VERIFY(f.store().signedIn());
    }

    // On a wide desktop window the QR code comes first and reads back as the backend's
    // address; the phone's confirmation signs the desktop in.
    void wideQr()
    {
        LoginFixture f(m_demo, true);
        PageWindow w(f, 1280);
        QTRY_VERIFY(w.find("qrPanel"));
        QVERIFY(!w.find("loginAccount"));
        auto* desk = w.controller<DesktopLoginController>();
        QVERIFY(desk);
        // The server's "init" on the newest connection until a code shows: the one sent with
        // the handshake answer can sit unread in the client's socket until more bytes come.
        const auto shown = [desk] { return desk->qrPhase() == u"waiting"_qs; };
        for (int round = 0; round < 300 && !shown(); ++round) {
            const auto connections = m_demo.loopback().connections();
            if (!connections.isEmpty()) {
                m_demo.loopback().push(
                    QJsonObject { { u"type"_qs, u"init"_qs } }, connections.constLast());
            }
            (void)QTest::qWaitFor(shown, 100);
        }
        const QString url = desk->qrUrl();
        QVERIFY(!url.isEmpty());
        QQuickItem* code = w.find("qrCode");
        QVERIFY(code);
        QTRY_VERIFY(code->isVisible());
        w.screenshot(u"login-wide"_qs);
        const QImage shot = settledGrab(*w.window);
        const QRectF box = w.find("qrBox")->mapRectToScene(
            QRectF(0, 0, w.find("qrBox")->width(), w.find("qrBox")->height()));
        QCOMPARE(decodeQr(shot.copy(box.toRect())), url);

        QVERIFY(m_demo.confirmQr(url.section(u'/', -1), u"dave"_qs));
        QTRY_VERIFY(f.store().signedIn());
        QCOMPARE(f.store().state().user->account, u"dave"_qs);
        QTRY_COMPARE(f.router().path(), u"/"_qs);
    }

    // The ways menu under its link offers password sign-in; in the United States it opens the
    // account form (add-account mode: with the back button), elsewhere the alert shows and
    // the QR panel stays.
    void wideWays_data()
    {
        QTest::addColumn<QString>("country");
        QTest::newRow("US") << "US";
        QTest::newRow("GB") << "GB";
    }

    void wideWays()
    {
        QFETCH(QString, country);
        m_demo.loopback().setReply(
            u"/geo/one"_qs, ScriptedReply::json(QJsonObject { { u"country"_qs, country } }));
        LoginFixture f(m_demo, true);
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(u"/mine/accounts"_qs);
        f.router().push(u"/mine/accounts/add"_qs);
        PageWindow w(f, 1280);
        QTRY_VERIFY(w.find("otherWaysLink"));
        QVERIFY(w.find("desktopBack")->isVisible());
        auto& dialogs = f.container().get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);

        w.click(w.find("otherWaysLink")->findChild<QQuickItem*>(u"authTextLinkArea"_qs));
        QTRY_COMPARE(opened.count(), 1);
        QObject* menu = opened.at(0).at(0).value<QObject*>();
        Q_UNUSED(menu);
        auto* row = w.findInScene("appMenuRow0");
        QVERIFY(row);
        QTRY_VERIFY(row->isVisible() && row->height() > 0);
        w.click(row);
        if (country == u"US"_qs) {
            QTRY_VERIFY(w.input("loginAccount"));
            QVERIFY(!w.find("qrPanel")->isVisible());
            QCOMPARE(opened.count(), 1);
            w.screenshot(u"login-wide-form"_qs);
            w.click(w.find("desktopScanLink")->findChild<QQuickItem*>(u"authTextLinkArea"_qs));
            QTRY_VERIFY(w.find("qrPanel")->isVisible());
        } else {
            QTRY_COMPARE(opened.count(), 2);
            QTRY_VERIFY(w.findInScene("zavixDialogBox"));
            w.screenshot(u"login-wide-refused"_qs);
            w.key(Qt::Key_Escape);
            QTRY_VERIFY(!w.findInScene("zavixDialogBox"));
            QVERIFY(w.find("qrPanel")->isVisible());
            QVERIFY(!w.input("loginAccount"));
        }
        w.click(w.find("desktopBack"));
        QTRY_COMPARE(f.stack(), QStringList { u"/mine/accounts"_qs });
    }

    // Narrower than 900 the desktop gets the narrow form, with no QR panel.
    void narrowDesktop()
    {
        LoginFixture f(m_demo, true);
        PageWindow w(f, 899);
        QTRY_VERIFY(w.input("loginAccount"));
        QVERIFY(!w.find("qrPanel"));
        w.window->resize(1000, 800);
        QTRY_VERIFY(w.find("qrPanel"));
    }

    // Pasted ideographs leave the account field, the cursor at the end; the repeated password
    // check comes last.
    void registerPage()
    {
        LoginFixture f(m_demo);
        f.router().go(u"/login/register"_qs);
        PageWindow w(f, 420);
        QTRY_VERIFY(w.input("registerAccount"));
        QQuickItem* account = w.input("registerAccount");
        w.click(account);
        QTRY_VERIFY(account->hasActiveFocus());
        QGuiApplication::clipboard()->setText(u"中文abc"_qs);
        w.key(Qt::Key_V, Qt::ControlModifier);
        QTRY_COMPARE(account->property("text").toString(), u"abc"_qs);
        QCOMPARE(account->property("cursorPosition").toInt(), 3);
        w.key(Qt::Key_Left);
        w.type(u"x"_qs);
        QCOMPARE(account->property("text").toString(), u"abxc"_qs);
        QCOMPARE(account->property("cursorPosition").toInt(), 3);

        w.key(Qt::Key_Tab);
        w.type(u"Nick"_qs);
        w.key(Qt::Key_Tab);
        QVERIFY(w.input("registerPassword")->hasActiveFocus());
        w.type(u"secret1"_qs);
        w.key(Qt::Key_Tab);
        w.type(u"secret2"_qs);
        w.screenshot(u"register-narrow"_qs);
        w.key(Qt::Key_Return);
        QTRY_COMPARE(f.notices->toasts, QStringList { f.tr("user.samePass") });
    }

    // The phone confirms through the page's button; the page closes 1.5 s later.
    void qrConfirmPage()
    {
        LoginFixture f(m_demo);
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(u"/mine/accounts"_qs);
        PageWindow w(f, 420);
        f.router().push(u"/login/qrlogin?token=abc"_qs);
        m_demo.loopback().queueReply(u"/enterprise/im/tokenLogin"_qs,
            ScriptedReply::json(QJsonObject { { u"code"_qs, 0 }, { u"data"_qs, QJsonValue() } }));
        QTRY_VERIFY(w.find("qrConfirm"));
        QTRY_VERIFY(w.settled());
        w.screenshot(u"qr-confirm"_qs);
        QTRY_VERIFY(w.settled());
        w.click(w.find("qrConfirm"));
        QTRY_COMPARE(f.notices->toasts, QStringList { f.tr("user.qrLoginOk") });
        QCOMPARE(f.lastBodyTo("/enterprise/im/tokenLogin").value(u"token").toString(), u"abc"_qs);
        f.session->clock->advance(1500);
        QTRY_COMPARE(f.stack(), QStringList { u"/mine/accounts"_qs });
    }

    void qrConfirmPageWithoutToken()
    {
        LoginFixture f(m_demo);
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(u"/mine/accounts"_qs);
        PageWindow w(f, 420);
        f.router().push(u"/login/qrlogin"_qs);
        QTRY_COMPARE(f.stack(), QStringList { u"/mine/accounts"_qs });
        QCOMPARE(f.requestsTo("/enterprise/im/tokenLogin"), 0);
    }
};

VT_TEST_MAIN(TestLoginPages)
#include "test_login_pages.moc"
