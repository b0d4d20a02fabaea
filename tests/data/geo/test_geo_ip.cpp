/*
 * Checks a country lookup that asks up to three HTTP services in a fixed order until one gives a
 * usable code. Each test scripts the replies of a loopback server, starts lookups as coroutines,
 * runs the event loop until their shared outcomes are done, then compares the code and how often
 * each path was asked. The server and the network access live for the whole run, while init()
 * makes a new clock and service per test, so a kept answer cannot leak into the next one. The
 * environment has to be set by initTestCase() first, because configuredEndpoints() reads it.
 */
#include "core/net/network_access.h"
#include "data/geo/http_geo_ip_service.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QtTest>

#include <QCoroTask>

#include <memory>
#include <optional>

using vt::HttpGeoIpService;
using vt::test::LoopbackBackend;
using vt::test::ManualClock;
using vt::test::ScriptedReply;

namespace {

// `done` is needed beside `code`: an empty code alone could mean either a failed lookup or one
// still running.
struct Outcome {
    bool done = false;
    std::optional<QString> code;
};

// Starts a lookup without waiting for it; the test moves the clock or the server meanwhile.
std::shared_ptr<Outcome> start(HttpGeoIpService& service)
{
    auto outcome = std::make_shared<Outcome>();
    // The lambda captures nothing on purpose: parameters are copied into the coroutine frame,
    // while captures would die with the temporary lambda at the first suspension. The frame's own
    // shared_ptr keeps the outcome alive, and `s` is not touched after the await, so the service
    // may be gone by then.
    [](HttpGeoIpService& s, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        o->code = co_await s.countryCode();
        // Set last, so that whoever sees `done` can already read the code.
        o->done = true;
    }(service, outcome);
    return outcome;
}

ScriptedReply text(const QByteArray& body, int status = 200)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = body;
    return reply;
}

// Bare paths: joined to apiBase() they make the service URLs, and on their own they are the keys
// for setReply() and requestsTo().
const QString kOne = QStringLiteral("/geo/one");
const QString kTwo = QStringLiteral("/geo/two");
const QString kThree = QStringLiteral("/geo/three");

} // namespace

// Lets ScriptedReply be a column of the data table, which passes values by metatype. The macro
// must stand outside any namespace.
Q_DECLARE_METATYPE(vt::test::ScriptedReply)

class TestGeoIp : public QObject {
    Q_OBJECT

    LoopbackBackend m_backend;
    // Members are destroyed in reverse order, so the service goes before the clock and the network
    // manager it was given.
    std::unique_ptr<vt::NetworkAccess> m_network;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<HttpGeoIpService> m_service;

    std::optional<QString> lookup()
    {
        auto outcome = start(*m_service);
        // Waits in real time and leaves the manual clock alone. A failure ends the run through
        // qFatal, since QVERIFY returns without a value and cannot be used in a function that
        // returns one.
        if (!QTest::qWaitFor([&] { return outcome->done; }, 20000)) {
            qFatal("lookup did not finish");
        }
        return outcome->code;
    }

    // Counts from the last clearRequests(), not from the start of the run.
    int asked(const QString& path) const
    {
        return static_cast<int>(m_backend.requestsTo(path).size());
    }

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_backend.start());
        // Set before NetworkAccess is built below, so the order holds even if the file is read
        // only at construction.
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        // The services are settings: all three point at the loopback backend.
        qputenv("VANTORELL_GEOIP_URL_1", (m_backend.apiBase() + kOne).toUtf8());
        qputenv("VANTORELL_GEOIP_URL_2", (m_backend.apiBase() + kTwo).toUtf8());
        qputenv("VANTORELL_GEOIP_URL_3", (m_backend.apiBase() + kThree).toUtf8());
        m_network = std::make_unique<vt::NetworkAccess>();
    }

    void init()
    {
        // The backend is shared, so replies and counts of the previous test would otherwise carry
        // over.
        m_backend.clearScripts();
        m_backend.clearRequests();
        m_clock = std::make_unique<ManualClock>();
        m_service = std::make_unique<HttpGeoIpService>(
            HttpGeoIpService::configuredEndpoints(), m_network->manager(), *m_clock);
    }

    void cleanup()
    {
        // The service works on this clock, so it has to go first. A test that already reset it
        // does no harm here.
        m_service.reset();
        m_clock.reset();
    }

    void endpointsAreSettingsInFixedOrder()
    {
        const auto endpoints = HttpGeoIpService::configuredEndpoints();
        QCOMPARE(endpoints.size(), 3);
        QCOMPARE(endpoints.at(0).url, m_backend.apiBase() + kOne);
        // The key belongs to the endpoint: the first service is read under another name than the
        // other two, and the rows of answers_data() rely on that.
        QCOMPARE(endpoints.at(0).key, QStringLiteral("country"));
        QCOMPARE(endpoints.at(1).key, QStringLiteral("country_code"));
        QCOMPARE(endpoints.at(2).key, QStringLiteral("country_code"));
    }

    void buildDefaultsWithoutSettings()
    {
        const QByteArray saved = qgetenv("VANTORELL_GEOIP_URL_2");
        qunsetenv("VANTORELL_GEOIP_URL_2");
        const auto endpoints = HttpGeoIpService::configuredEndpoints();
        // Put back before the checks: a failing QVERIFY leaves the function at once and would
        // leave the variable unset for later tests.
        qputenv("VANTORELL_GEOIP_URL_2", saved);
        QVERIFY(endpoints.at(1).url.startsWith(u"https://"));
        QVERIFY(endpoints.at(1).url != endpoints.at(0).url);
    }

    void answers_data()
    {
        QTest::addColumn<ScriptedReply>("one");
        QTest::addColumn<ScriptedReply>("two");
        QTest::addColumn<ScriptedReply>("three");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("askedCounts");

        // Valid under both keys, so a service asked too early shows up: as "ZZ" if a good answer
        // was passed over, or in the counts.
        const ScriptedReply unused = text("{\"country_code\":\"ZZ\",\"country\":\"ZZ\"}");
        // The code is trimmed and put in upper case: " us " becomes "US".
        QTest::newRow("first answers, lower case")
            << text(R"({"ip":"1.2.3.4","country":" us "})") << unused << unused << "US"
            << QList<int> { 1, 0, 0 };
        // The body would be a good answer, but a 500 makes it count for nothing.
        QTest::newRow("first 500, second answers")
            << text(R"({"country":"US"})", 500) << text(R"({"country_code":"DE"})") << unused
            << "DE" << QList<int> { 1, 1, 0 };
        // "USA" and "" both fail as codes, so the third service is reached and "fr" becomes "FR".
        QTest::newRow("three letters, then empty")
            << text(R"({"country":"USA"})") << text(R"({"country_code":""})")
            << text(R"({"country_code":"fr"})") << "FR" << QList<int> { 1, 1, 1 };
        QTest::newRow("first answers under the wrong key")
            << text(R"({"country_code":"US"})") << text(R"({"country_code":"NL"})") << unused
            << "NL" << QList<int> { 1, 1, 0 };
        QTest::newRow("list, then html")
            << text(R"(["US"])") << text("<html>busy</html>") << text(R"({"country_code":"JP"})")
            << "JP" << QList<int> { 1, 1, 1 };
        QTest::newRow("empty body, then 404")
            << text("") << text(R"({"country_code":"SE"})", 404) << text(R"({"country_code":"BR"})")
            << "BR" << QList<int> { 1, 1, 1 };
        // A JSON number is no code, even with two digits.
        QTest::newRow("number code, then good")
            << text(R"({"country":12})") << text(R"({"country_code":"IT"})") << unused << "IT"
            << QList<int> { 1, 1, 0 };
    }

    void answers()
    {
        QFETCH(ScriptedReply, one);
        QFETCH(ScriptedReply, two);
        QFETCH(ScriptedReply, three);
        QFETCH(QString, expected);
        QFETCH(QList<int>, askedCounts);
        m_backend.setReply(kOne, one);
        m_backend.setReply(kTwo, two);
        m_backend.setReply(kThree, three);

        QCOMPARE(lookup(), std::optional<QString>(expected));
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((QList<int> { asked(kOne), asked(kTwo), asked(kThree) }), askedCounts);
        // first() needs at least one request; every row expects exactly one to the first service.
        QCOMPARE(m_backend.requestsTo(kOne).first().method, QByteArray("GET"));
        // Not the backend: no session headers.
        QVERIFY(!m_backend.requestsTo(kOne).first().headers.contains("authorization"));

        // Kept for the life of the service: no more requests.
        m_backend.clearRequests();
        QCOMPARE(lookup(), std::optional<QString>(expected));
        QCOMPARE(lookup(), std::optional<QString>(expected));
        QVERIFY(m_backend.requests().isEmpty());
    }

    void logsWhyAServiceGaveNoAnswer()
    {
        m_backend.setReply(kOne, text(R"({"country":"usa"})"));
        m_backend.setReply(kTwo, text(R"([1])"));
        m_backend.setReply(kThree, text("{}", 503));
        const QString one = m_backend.apiBase() + kOne;
        const QString two = m_backend.apiBase() + kTwo;
        const QString three = m_backend.apiBase() + kThree;
        // ignoreMessage() also works as a check: the test fails if the exact text never comes. It
        // must be set up before the lookup. The reply says "usa" but the log shows "USA", so the
        // value is logged after it is put in upper case.
        QTest::ignoreMessage(QtInfoMsg,
            qPrintable(QStringLiteral("[地域] %1 没给出国家代码（country = \"USA\"）").arg(one)));
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable(QStringLiteral("[地域] %1 返回的不是对象：[1]").arg(two)));
        QTest::ignoreMessage(
            QtInfoMsg, qPrintable(QStringLiteral("[地域] %1 查询失败：HTTP 503").arg(three)));
        // The closing line says that none of the three services answered and that this is treated
        // as "not in the United States".
        QTest::ignoreMessage(QtInfoMsg, "[地域] 三个归属地服务都没答出来（按「不在美国」处理）");
        QCOMPARE(lookup(), std::nullopt);
    }

    // A lookup where nobody answered is not kept: the next need asks the services again, in
    // their order, and the first answer from then on is kept for the process.
    void failureIsAskedAgain()
    {
        m_backend.setReply(kOne, text("", 500));
        m_backend.setReply(kTwo, text("", 502));
        // A dropped connection, with no HTTP status at all, counts as a failure like the 500 and
        // 502 above.
        m_backend.setReply(kThree, ScriptedReply { .drop = true });
        QCOMPARE(lookup(), std::nullopt);
        QCOMPARE(
            (QList<int> { asked(kOne), asked(kTwo), asked(kThree) }), (QList<int> { 1, 1, 1 }));

        // Still nobody: asked once more, and still not kept.
        QCOMPARE(lookup(), std::nullopt);
        QCOMPARE(
            (QList<int> { asked(kOne), asked(kTwo), asked(kThree) }), (QList<int> { 2, 2, 2 }));

        m_backend.setReply(kTwo, text(R"({"country_code":"CA"})"));
        QCOMPARE(lookup(), std::optional<QString>(QStringLiteral("CA")));
        // From 2, 2, 2: the first service is asked again and still fails, the second now answers,
        // so the third stays at 2.
        QCOMPARE(
            (QList<int> { asked(kOne), asked(kTwo), asked(kThree) }), (QList<int> { 3, 3, 2 }));
        m_backend.clearRequests();
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(lookup(), std::optional<QString>(QStringLiteral("CA")));
        }
        QVERIFY(m_backend.requests().isEmpty());
        // No timer of the finished lookups, failed or answered, may stay on the clock.
        QCOMPARE(m_clock->activeTimers(), 0);
    }

    void unreachableServiceIsSkipped()
    {
        // Replaces the service from init() with one that has two endpoints; the first points at a
        // port where no listener is expected.
        m_service = std::make_unique<HttpGeoIpService>(
            QList<HttpGeoIpService::Endpoint> {
                { QStringLiteral("https://127.0.0.1:1/"), QStringLiteral("country") },
                { m_backend.apiBase() + kTwo, QStringLiteral("country_code") },
            },
            m_network->manager(), *m_clock);
        m_backend.setReply(kTwo, text(R"({"country_code":"GB"})"));
        QCOMPARE(lookup(), std::optional<QString>(QStringLiteral("GB")));
    }

    // A service that says nothing for five seconds is given up on the clock.
    void silentServiceTimesOut()
    {
        ScriptedReply slow = text(R"({"country":"US"})");
        // Longer than the waits below, so the test can only pass by way of the manual clock.
        slow.delayMs = 60'000;
        m_backend.setReply(kOne, slow);
        m_backend.setReply(kTwo, text(R"({"country_code":"AU"})"));

        auto outcome = start(*m_service);
        // The clock may move only once the request is out; otherwise the time would pass before
        // there is a request to give up.
        QVERIFY(QTest::qWaitFor([&] { return asked(kOne) == 1; }, 10000));
        QCoreApplication::processEvents();
        QVERIFY(!outcome->done);
        // Tests the limit from both sides: one millisecond short of it the second service is not
        // asked, and the last millisecond brings the change.
        m_clock->advance(HttpGeoIpService::kTimeoutMs - 1);
        QCoreApplication::processEvents();
        QCOMPARE(asked(kTwo), 0);
        m_clock->advance(1);
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 10000));
        QCOMPARE(outcome->code, std::optional<QString>(QStringLiteral("AU")));
    }

    // The request stops with its service; the caller gets no answer.
    void destroyedServiceStopsItsLookup()
    {
        ScriptedReply slow = text(R"({"country":"US"})");
        slow.delayMs = 60'000;
        m_backend.setReply(kOne, slow);
        auto outcome = start(*m_service);
        QVERIFY(QTest::qWaitFor([&] { return asked(kOne) == 1; }, 10000));
        m_service.reset();
        // The waiting caller must still be resumed, with an empty code, and not hang. The outcome
        // outlives the service because the test and the coroutine share it.
        QVERIFY(QTest::qWaitFor([&] { return outcome->done; }, 10000));
        QCOMPARE(outcome->code, std::nullopt);
        QCOMPARE(asked(kTwo), 0);
    }

    // Callers that ask while a lookup runs share it: one sequence of requests.
    void concurrentCallersShareOneLookup()
    {
        m_backend.setReply(kOne, text("", 500));
        m_backend.setReply(kTwo, text(R"({"country_code":"CH"})"));
        // No event loop runs between these calls, so no reply can arrive before all three callers
        // have asked.
        auto first = start(*m_service);
        auto second = start(*m_service);
        auto third = start(*m_service);
        QVERIFY(QTest::qWaitFor([&] { return first->done && second->done && third->done; }, 20000));
        for (const auto& o : { first, second, third }) {
            QCOMPARE(o->code, std::optional<QString>(QStringLiteral("CH")));
        }
        QCOMPARE(asked(kOne), 1);
        QCOMPARE(asked(kTwo), 1);
    }

    void concurrentCallersShareAFailure()
    {
        m_backend.setReply(kOne, text("", 500));
        m_backend.setReply(kTwo, text("", 500));
        m_backend.setReply(kThree, text("", 500));
        auto first = start(*m_service);
        auto second = start(*m_service);
        QVERIFY(QTest::qWaitFor([&] { return first->done && second->done; }, 20000));
        QCOMPARE(first->code, std::nullopt);
        QCOMPARE(second->code, std::nullopt);
        // One request per service for both callers; separate lookups would have made 6.
        QCOMPARE(m_backend.requests().size(), 3);

        // The shared failure is not kept: callers that come afterwards share one new lookup.
        m_backend.setReply(kThree, text(R"({"country_code":"NZ"})"));
        auto third = start(*m_service);
        auto fourth = start(*m_service);
        QVERIFY(QTest::qWaitFor([&] { return third->done && fourth->done; }, 20000));
        QCOMPARE(third->code, std::optional<QString>(QStringLiteral("NZ")));
        QCOMPARE(fourth->code, std::optional<QString>(QStringLiteral("NZ")));
        // 3 from the failure plus 3 from the one new lookup, where the first two services fail
        // again before the third answers.
        QCOMPARE(m_backend.requests().size(), 6);
    }
};

VT_TEST_GUILESS_MAIN(TestGeoIp)
#include "test_geo_ip.moc"
