/*
 * With no certificate authority configured, an API call and a websocket connect are each tried
 * against a running loopback backend. Both must fail on the client's side, and the backend's own
 * records then show that neither a request nor a connection got through.
 */
#include "../net/api_fixture.h"
#include "await.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/ws/ws_client.h"
#include "log_capture.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "prefs.h"
#include "test_main.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vt;

// Without VANTORELL_CA_FILE the loopback backend's certificate is not trusted, and no part
// of the client looks past a certificate error.
class TestTlsTrust : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void untrustedCertificateFails()
    {
        // Cleared before the network objects are built, so that a value inherited from the
        // environment cannot make the certificate trusted.
        qunsetenv("VANTORELL_CA_FILE");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        vt::test::LoopbackBackend backend;
        QVERIFY(backend.start());
        const auto prefs = vt::test::openPrefs(dir.filePath(QStringLiteral("prefs.ini")));
        auto* store = prefs.get();
        vt::test::ManualClock clock;
        NetworkAccess net;
        ApiClient api(AppConfig(backend.host(), {}), *store, clock, net.manager(), nullptr);
        try {
            vt::test::await(
                api.postVoid(QStringLiteral("/t/x"), QJsonObject {}, { .notify = false }));
            QFAIL("an untrusted certificate must fail the call");
        } catch (const UnknownApiException& e) {
            QCOMPARE(e.message(), UnknownApiException::genericMessage());
        }
        // An empty list shows that the call failed before a request was delivered, not through an
        // error answer.
        QVERIFY(backend.requestsTo(QStringLiteral("/t/x")).isEmpty());

        vt::test::LogCapture log;
        WsClient ws(backend.wssUrl(), clock);
        auto task = ws.connect();
        // Nothing advances the manual clock, so a retry waiting on it cannot come due and add a
        // second failure line to the log.
        QTRY_COMPARE(wsStatusName(ws.status()), QStringLiteral("reconnecting"));
        QCOMPARE(log.count(QStringLiteral("[WS] 连接失败：")), 1);
        QVERIFY(backend.connections().isEmpty());
        vt::test::await(ws.close());
    }
};

VT_TEST_GUILESS_MAIN(TestTlsTrust)
#include "test_tls_trust.moc"
