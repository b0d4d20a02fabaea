/*
 * Checks how a server reply body becomes a result or an exception. A raw body passes through
 * asStringKeyedMap into ApiResponse::fromJson, which yields a code, an optional msg, a count and
 * untouched data; mapBusinessCode then turns a code and msg into an exception or nothing. The
 * tests also pin the user-facing exception texts, the session-ending flag, rethrowing by concrete
 * type, and path normalization. Qt Test pairs each table slot ending in _data with the slot of the
 * same base name and runs the latter once per row, so the two must be renamed together.
 */
#include "core/net/api_client.h"
#include "core/net/api_response.h"
#include "test_main.h"
#include "test_text.h"

#include <QJsonDocument>
#include <QtTest>

using namespace vt;

namespace {
using vt::test::obj;

} // namespace

class TestApiEnvelope : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fromJson_data()
    {
        QTest::addColumn<QByteArray>("body");
        // Row values must match the column type exactly, hence the LL suffix on the numbers below:
        // a plain 0 is an int and Qt Test would reject it for a qint64 column. String literals are
        // accepted for QString columns.
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("msg"); // "<none>" when absent
        QTest::addColumn<qint64>("count");
        QTest::newRow("plain") << QByteArray(R"({"code":0,"msg":"ok","count":3})") << 0LL << "ok"
                               << 3LL;
        QTest::newRow("code as text") << QByteArray(R"({"code":"0"})") << 0LL << "<none>" << 0LL;
        QTest::newRow("text with blanks")
            << QByteArray(R"({"code":" 7 ","count":" 12 "})") << 7LL << "<none>" << 12LL;
        // Fractions are cut, not rounded: 3.9 gives 3 and 2.5 gives 2.
        QTest::newRow("float truncated")
            << QByteArray(R"({"code":3.9,"count":2.5})") << 3LL << "<none>" << 2LL;
        QTest::newRow("negative") << QByteArray(R"({"code":-1})") << -1LL << "<none>" << 0LL;
        // A code that cannot be read becomes -999, which keeps it apart from success (0) and
        // session expiry (-1). An unreadable or missing count simply becomes 0.
        QTest::newRow("boolean code unreadable")
            << QByteArray(R"({"code":true})") << -999LL << "<none>" << 0LL;
        QTest::newRow("missing code") << QByteArray(R"({"msg":"x"})") << -999LL << "x" << 0LL;
        QTest::newRow("text not a number")
            << QByteArray(R"({"code":"abc","count":"x"})") << -999LL << "<none>" << 0LL;
        // A JSON null counts as absent, whereas the number 12 in the next row is converted to the
        // text "12".
        QTest::newRow("null msg") << QByteArray(R"({"code":0,"msg":null})") << 0LL << "<none>"
                                  << 0LL;
        QTest::newRow("numeric msg") << QByteArray(R"({"code":0,"msg":12})") << 0LL << "12" << 0LL;
        // This is 2^53 + 1, which a double cannot hold. Parsing that went through a double would
        // give 9007199254740992 and fail this row.
        QTest::newRow("big integer exact")
            << QByteArray(R"({"code":9007199254740993})") << 9007199254740993LL << "<none>" << 0LL;
    }
    void fromJson()
    {
        QFETCH(QByteArray, body);
        QFETCH(qint64, code);
        QFETCH(QString, msg);
        QFETCH(qint64, count);
        const ApiResponse r = ApiResponse::fromJson(asStringKeyedMap(body));
        QCOMPARE(r.code, code);
        QCOMPARE(r.msg.value_or(QStringLiteral("<none>")), msg);
        QCOMPARE(r.count, count);
    }

    void dataKeptUnchanged()
    {
        const ApiResponse r = ApiResponse::fromJson(obj(R"({"code":0,"data":[1,{"a":2}]})"));
        QVERIFY(r.data.isArray());
        QCOMPARE(r.data.toArray().size(), 2);
        // A list under data gives an empty map instead of an error, so an empty map alone does not
        // prove that data was missing.
        QVERIFY(r.dataAsMap().isEmpty());
        QCOMPARE(ApiResponse::fromJson(obj(R"({"code":0,"data":{"a":1}})"))
                     .dataAsMap()
                     .value("a")
                     .toInt(),
            1);
        QCOMPARE(ApiResponse::fromJson(obj(R"({"code":4,"msg":"m"})")).toString(),
            QStringLiteral("ApiResponse(code: 4, msg: m)"));
    }

    void stringKeyedMap_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("empty");
        QTest::newRow("object with blanks") << QByteArray("  \n{\"code\":0}\n ") << false;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("list") << QByteArray("[1,2]") << true;
        // An HTML error page, like the list and scalar rows, must end up as an empty map, so that
        // callers need no separate parse-error path.
        QTest::newRow("html") << QByteArray("<html><body>502</body></html>") << true;
        QTest::newRow("scalar") << QByteArray("42") << true;
    }
    void stringKeyedMap()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, empty);
        QCOMPARE(asStringKeyedMap(body).isEmpty(), empty);
        // Ties both steps together: an empty map has no code, so it reads as -999, which
        // businessCodes maps to a BusinessException rather than to success.
        if (empty) {
            QCOMPARE(ApiResponse::fromJson(asStringKeyedMap(body)).code, -999LL);
        }
    }

    void businessCodes_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("msg"); // "<none>" for absent
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("endsSession");
        // An empty kind means no exception is expected; the message and endsSession columns are
        // then not checked.
        QTest::newRow("success") << 0LL << "ok"
                                 << ""
                                 << "" << false;
        // An empty msg and an absent one both select the default text, while a non-empty server
        // msg replaces it.
        QTest::newRow("session expired default") << -1LL << ""
                                                 << "SessionExpiredException"
                                                 << "登录状态已失效，请重新登录" << true;
        QTest::newRow("session expired absent msg") << -1LL << "<none>"
                                                    << "SessionExpiredException"
                                                    << "登录状态已失效，请重新登录" << true;
        QTest::newRow("session expired own msg") << -1LL << "被踢下线"
                                                 << "SessionExpiredException"
                                                 << "被踢下线" << true;
        QTest::newRow("business own msg") << 7LL << "余额不足"
                                          << "BusinessException"
                                          << "余额不足" << false;
        // Here 401 is a business code in the body, not an HTTP status, so it must not end the
        // session; only -1 does so in this table.
        QTest::newRow("business default") << 401LL << ""
                                          << "BusinessException"
                                          << "请求失败（401）" << false;
        QTest::newRow("unreadable reply") << -999LL << "<none>"
                                          << "BusinessException"
                                          << "请求失败（-999）" << false;
    }
    void businessCodes()
    {
        QFETCH(qint64, code);
        QFETCH(QString, msg);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QFETCH(bool, endsSession);
        // Turns the table marker back into a real absent value, keeping it distinct from an empty
        // string.
        const std::optional<QString> m
            = msg == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(msg);
        const auto e = mapBusinessCode(code, m);
        if (kind.isEmpty()) {
            QVERIFY(!e);
            return;
        }
        QVERIFY(e);
        QCOMPARE(e->kindName(), kind);
        QCOMPARE(e->message(), message);
        QCOMPARE(e->endsSession(), endsSession);
        // The text form differs by type: a BusinessException includes its code, as in
        // BusinessException(7, 余额不足), while other kinds show just the kind and message.
        if (auto* b = dynamic_cast<BusinessException*>(e.get())) {
            QCOMPARE(b->code(), code);
            QCOMPARE(
                b->toString(), QStringLiteral("BusinessException(%1, %2)").arg(code).arg(message));
        } else {
            QCOMPARE(e->toString(), kind + QLatin1Char('(') + message + QLatin1Char(')'));
        }
    }

    void exceptionKinds()
    {
        QCOMPARE(UnauthorizedException().message(), QStringLiteral("登录状态已过期，请重新登录"));
        QVERIFY(UnauthorizedException().endsSession());
        QCOMPARE(ServerException().message(), QStringLiteral("服务器繁忙，请稍后再试"));
        QVERIFY(!ServerException().endsSession());
        QCOMPARE(NetworkUnavailableException::timeoutMessage(),
            QStringLiteral("请求超时，请检查网络后重试"));
        QCOMPARE(NetworkUnavailableException().message(),
            QStringLiteral("当前网络不可用，请检查网络设置"));
        QCOMPARE(UnknownApiException::badReplyMessage(0), QStringLiteral("请求失败（HTTP 0）"));
        QCOMPARE(UnknownApiException().message(), QStringLiteral("请求失败，请稍后再试"));
        QCOMPARE(QString::fromUtf8(ServerException().what()),
            QStringLiteral("ServerException(服务器繁忙，请稍后再试)"));

        // raise() keeps the concrete kind, so a caller can catch what it handles.
        const std::unique_ptr<ApiException> e = std::make_unique<SessionExpiredException>();
        try {
            e->clone()->raise();
            QFAIL("raise must throw");
        } catch (const SessionExpiredException& caught) {
            QCOMPARE(caught.message(), e->message());
        }
    }

    void normalizePath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no slash") << "enterprise/im/getContacts"
                                  << "/enterprise/im/getContacts";
        QTest::newRow("slash") << "/common/pub/sendCode"
                               << "/common/pub/sendCode";
        // Full http and https addresses pass through unchanged; a leading slash is added only to
        // relative paths that lack one.
        QTest::newRow("https") << "https://x.example/a"
                               << "https://x.example/a";
        QTest::newRow("http") << "http://x.example/a"
                              << "http://x.example/a";
    }
    void normalizePath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(ApiClient::normalizePath(path), expected);
    }
};

VT_TEST_GUILESS_MAIN(TestApiEnvelope)
#include "test_api_envelope.moc"
