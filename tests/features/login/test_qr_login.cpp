#include "login_fixture.h"
#include "qr_decode.h"
#include "test_main.h"

#include "data/geo/geo_ip_service.h"
#include "domain/session/qr_login_session.h"
#include "features/login/desktop_login_controller.h"
#include "features/login/password_login_policy.h"
#include "features/login/qr_code_item.h"
#include "features/login/qr_login_controller.h"
#include "waits.h"

#include <QPainter>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString kGeoOne = QStringLiteral("/geo/one");
const QString kGeoTwo = QStringLiteral("/geo/two");
const QString kGeoThree = QStringLiteral("/geo/three");
const char* const kConfirmPath = "/enterprise/im/tokenLogin";

std::unique_ptr<DesktopLoginController> openView(LoginFixture& f)
{
    auto view = std::make_unique<DesktopLoginController>(f.services());
    view->setShown(true);
    return view;
}

// The server's "init" on the newest connection until the view shows a code: the one sent
// with the handshake answer can sit unread in the client's socket until more bytes come.
QString waitForCode(LoginFixture& f, DesktopLoginController& view)
{
    LoopbackBackend& backend = f.demo.loopback();
    const auto shown = [&view] { return view.qrPhase() == u"waiting"_qs; };
    for (int round = 0; round < 300 && !shown(); ++round) {
        const auto connections = backend.connections();
        if (!connections.isEmpty()) {
            const int last = connections.constLast();
            backend.push(QJsonObject { { u"type"_qs, u"init"_qs },
                             { u"client_id"_qs, LoopbackBackend::clientIdFor(last) } },
                last);
        }
        (void)QTest::qWaitFor(shown, 100);
    }
    return view.qrUrl();
}

QString codeOf(const QString& url)
{
    return url.section(u'/', -1);
}

} // namespace

class TestQrLogin : public QObject {
    Q_OBJECT
private:
    DemoBackend m_demo;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_demo.start());
        // The country services are settings: here they are the loopback backend.
        const QString base = m_demo.loopback().apiBase();
        qputenv("VANTORELL_GEOIP_URL_1", (base + kGeoOne).toUtf8());
        qputenv("VANTORELL_GEOIP_URL_2", (base + kGeoTwo).toUtf8());
        qputenv("VANTORELL_GEOIP_URL_3", (base + kGeoThree).toUtf8());
    }

    void init()
    {
        QVERIFY(m_demo.loadDefaultSeed());
        m_demo.loopback().clearScripts();
        m_demo.loopback().clearRequests();
        m_demo.loopback().dropAllConnections();
        QTRY_VERIFY(m_demo.loopback().connections().isEmpty());
    }

    void policy_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("US") << true << "US" << true;
        QTest::newRow("us") << true << "us" << true;
        QTest::newRow("GB") << true << "GB" << false;
        QTest::newRow("CN") << true << "CN" << false;
        QTest::newRow("empty") << true << "" << false;
        QTest::newRow("blank around") << true << " US" << false;
        QTest::newRow("none") << false << "" << false;
    }

    void policy()
    {
        QFETCH(bool, present);
        QFETCH(QString, code);
        QFETCH(bool, allowed);
        QCOMPARE(passwordLoginAllowedIn(present ? std::optional(code) : std::nullopt), allowed);
    }

    // The drawn code reads back as the text; too much text gives no code.
    void qrImage()
    {
        const QString url = u"https://127.0.0.1:4431/scan/qrLogin/0123456789abcdef"_qs;
        const QImage modules = QrCodeItem::encode(url);
        QVERIFY(!modules.isNull());
        QCOMPARE(modules.width(), modules.height());
        QImage framed(200, 200, QImage::Format_RGB32);
        framed.fill(Qt::white);
        QPainter p(&framed);
        const int scale = 160 / modules.width();
        p.drawImage(QRect(20, 20, modules.width() * scale, modules.height() * scale), modules);
        p.end();
        QCOMPARE(decodeQr(framed), url);

        QVERIFY(QrCodeItem::encode(QString()).isNull());
        QVERIFY(QrCodeItem::encode(QString(8000, u'x')).isNull());
    }

    // The QR panel asks for a code on its own connection; a phone's confirmation signs the
    // desktop in and the route guard takes it home.
    void qrSignIn()
    {
        LoginFixture f(m_demo, true);
        f.router().go(u"/login"_qs);
        auto view = openView(f);
        QVERIFY(view->showQr());
        QCOMPARE(view->qrPhase(), u"connecting"_qs);
        const QString url = waitForCode(f, *view);
        QVERIFY2(
            url.startsWith(m_demo.loopback().apiBase() + u"/scan/qrLogin/"_qs), qPrintable(url));
        QCOMPARE(m_demo.pendingQrCodes(), QStringList { codeOf(url) });

        QVERIFY(m_demo.confirmQr(codeOf(url), u"carol"_qs));
        QTRY_VERIFY(f.store().signedIn());
        QCOMPARE(f.store().state().user->account, u"carol"_qs);
        QCOMPARE(view->qrPhase(), u"confirmed"_qs);
        QCOMPARE(f.router().path(), u"/"_qs);
    }

    // Only "US" opens the account form (and ends the QR session); anything else, no answer
    // included, keeps the QR panel and asks for the alert.
    void passwordWay_data()
    {
        QTest::addColumn<QString>("country"); // empty: no service answers
        QTest::addColumn<bool>("form");
        QTest::newRow("US") << "US" << true;
        QTest::newRow("GB") << "GB" << false;
        QTest::newRow("CN") << "CN" << false;
        QTest::newRow("no answer") << "" << false;
    }

    void passwordWay()
    {
        QFETCH(QString, country);
        QFETCH(bool, form);
        if (!country.isEmpty()) {
            m_demo.loopback().setReply(
                kGeoOne, ScriptedReply::json(QJsonObject { { u"country"_qs, country } }));
        }
        LoginFixture f(m_demo, true);
        auto view = openView(f);
        waitForCode(f, *view);
        QVERIFY(view->qrSession() != nullptr);
        QSignalSpy refused(view.get(), &DesktopLoginController::passwordLoginRefused);
        QSignalSpy checking(view.get(), &DesktopLoginController::checkingChanged);
        await(view->openPasswordLoginTask());
        QCOMPARE(checking.count(), 2);
        QVERIFY(!view->checking());
        QCOMPARE(view->showQr(), !form);
        QCOMPARE(refused.count(), form ? 0 : 1);
        QCOMPARE(view->qrSession() == nullptr, form);
        if (form) {
            QTRY_VERIFY(m_demo.pendingQrCodes().isEmpty());
            return;
        }
        // An answer is kept for the process: a second tap asks no service again. No answer is
        // not kept: the second tap asks the services again, and is refused again.
        const auto geoAsked = [this] {
            auto& backend = m_demo.loopback();
            return backend.requestsTo(kGeoOne).size() + backend.requestsTo(kGeoTwo).size()
                + backend.requestsTo(kGeoThree).size();
        };
        const auto asked = geoAsked();
        QVERIFY(asked >= 1);
        await(view->openPasswordLoginTask());
        QCOMPARE(refused.count(), 2);
        QCOMPARE(geoAsked(), country.isEmpty() ? 2 * asked : asked);
    }

    // Back from the form: a new session from the connecting state, with a new code.
    void backToQr()
    {
        m_demo.loopback().setReply(kGeoOne, ScriptedReply::json({ { u"country"_qs, u"US"_qs } }));
        LoginFixture f(m_demo, true);
        auto view = openView(f);
        const QString first = waitForCode(f, *view);
        await(view->openPasswordLoginTask());
        QVERIFY(!view->showQr());
        view->showQrPanel();
        QVERIFY(view->showQr());
        QCOMPARE(view->qrPhase(), u"connecting"_qs);
        QCOMPARE(view->qrUrl(), QString());
        const QString second = waitForCode(f, *view);
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        // The geo answer is kept: the second pick asks no service.
        await(view->openPasswordLoginTask());
        QVERIFY(!view->showQr());
        QCOMPARE(m_demo.loopback().requestsTo(kGeoOne).size(), 1);
    }

    // A lost connection shows the failed state; refresh reconnects and shows a new code.
    void refresh()
    {
        LoginFixture f(m_demo, true);
        auto view = openView(f);
        const QString first = waitForCode(f, *view);
        QVERIFY(!first.isEmpty());
        m_demo.loopback().dropAllConnections();
        QTRY_COMPARE(view->qrPhase(), u"failed"_qs);
        QVERIFY(!view->qrMessage().isEmpty());
        view->refreshQr();
        QCOMPARE(view->qrPhase(), u"connecting"_qs);
        const QString second = waitForCode(f, *view);
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
    }

    // The phone side: no token closes the page without a request.
    void confirmWithoutToken()
    {
        LoginFixture f(m_demo);
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(u"/"_qs);
        f.router().push(u"/login/qrlogin"_qs);
        const auto page = f.topController<QrLoginController>();
        QVERIFY(page);
        QTRY_COMPARE(f.stack(), QStringList { u"/"_qs });
        page->confirm();
        negativeCheckPause(50); // proves no confirmation is sent
        QCOMPARE(f.requestsTo(kConfirmPath), 0);
    }

    // An answer without a message shows the sign-in text; the page closes 1.5 s later and
    // takes no second confirmation meanwhile. A refusal shows its message and allows a retry.
    void confirm()
    {
        LoginFixture f(m_demo);
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(u"/"_qs);
        f.router().push(u"/login/qrlogin?token=abc"_qs);
        // Built by the composition from the route's args, as the page receives it.
        const auto built = f.topController<QrLoginController>();
        QVERIFY(built);
        QrLoginController& page = *built;
        QCOMPARE(page.token(), u"abc"_qs);

        m_demo.loopback().queueReply(QString::fromLatin1(kConfirmPath),
            ScriptedReply::envelope(400, {}, u"二维码已失效，请刷新后重试"_qs));
        await(page.confirmTask());
        QVERIFY(!page.done());
        QVERIFY(!page.submitting());
        QTRY_COMPARE(f.notices->toasts, QStringList { u"二维码已失效，请刷新后重试"_qs });

        m_demo.loopback().queueReply(QString::fromLatin1(kConfirmPath),
            ScriptedReply::json(QJsonObject { { u"code"_qs, 0 }, { u"data"_qs, QJsonValue() } }));
        auto pending = startCall([](QrLoginController& p) -> QCoro::Task<int> {
            co_await p.confirmTask();
            co_return 0;
        }(page));
        QTRY_VERIFY(page.done());
        QTRY_COMPARE(f.notices->toasts.size(), 2);
        QCOMPARE(f.notices->toasts.last(), f.tr("user.qrLoginOk"));
        QCOMPARE(f.requestsTo(kConfirmPath), 2);
        await(page.confirmTask());
        QCOMPARE(f.requestsTo(kConfirmPath), 2);
        QCOMPARE(f.router().path(), u"/login/qrlogin"_qs);
        f.session->clock->advance(QrLoginController::kCloseDelayMs);
        QTRY_VERIFY(pending->done);
        QCOMPARE(f.stack(), QStringList { u"/"_qs });
    }

    void confirmShowsServerMessage()
    {
        LoginFixture f(m_demo);
        f.store().applyLogin(user(u"u1"_qs), u"t1"_qs);
        f.router().go(u"/login/qrlogin?token=abc"_qs);
        QrLoginController page(f.services(), u"abc"_qs);
        m_demo.loopback().queueReply(
            QString::fromLatin1(kConfirmPath), ScriptedReply::envelope(0, {}, u"已确认"_qs));
        startCall([](QrLoginController& p) -> QCoro::Task<int> {
            co_await p.confirmTask();
            co_return 0;
        }(page));
        QTRY_COMPARE(f.notices->toasts, QStringList { u"已确认"_qs });
    }
};

VT_TEST_MAIN(TestQrLogin)
#include "test_qr_login.moc"
