/*
 * Checks how a host becomes the https and wss addresses, how an environment variable replaces it,
 * and how the self-check and the product name treat their input. Most tests build their values
 * directly; the one for the environment goes through fromSettings() and has to undo its change.
 */
#include "core/config/app_config.h"
#include "test_main.h"

#include <QtTest>

using vt::AppConfig;

class TestAppConfig : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void addresses()
    {
        const AppConfig c(QStringLiteral("127.0.0.1:8443"), {});
        QCOMPARE(c.apiBase(), QStringLiteral("https://127.0.0.1:8443"));
        QCOMPARE(c.wssUrl(), QStringLiteral("wss://127.0.0.1:8443/wss"));
        QCOMPARE(c.toString(), QStringLiteral("AppConfig(prod, https://127.0.0.1:8443)"));
    }

    void environmentOverridesHost()
    {
        qputenv("VANTORELL_API_HOST", "example.test");
        QCOMPARE(AppConfig::fromSettings().host(), QStringLiteral("example.test"));
        // The variable belongs to the whole process, so it is removed before the second look,
        // which must find a host without it.
        qunsetenv("VANTORELL_API_HOST");
        QVERIFY(!AppConfig::fromSettings().host().isEmpty());
    }

    void selfCheckIgnoresCase()
    {
        // The probe has no token of its own; it only computes the one that fits this host and
        // salt.
        const AppConfig probe(QStringLiteral("im.example.test"), {}, QStringLiteral("salt"));
        const QString token = probe.expectedHostToken();
        QVERIFY(AppConfig(probe.host(), token.toUpper(), QStringLiteral("salt")).logSelfCheck());
        QVERIFY(!AppConfig(probe.host(), QStringLiteral("nope"), QStringLiteral("salt"))
                     .logSelfCheck());
    }

    void siteName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "Vantorell";
        QTest::newRow("blank") << "   "
                               << "Vantorell";
        // Case, outer spaces and the hyphen must not hide a match: " I-m " counts as "im".
        QTest::newRow("im") << " I-m "
                            << "Vantorell";
        QTest::newRow("package") << "Vantorell_IM"
                                 << "Vantorell";
        QTest::newRow("package spaced") << "vantorell im"
                                        << "Vantorell";
        QTest::newRow("former") << "ZAVIX"
                                << "Vantorell";
        QTest::newRow("former im") << "zavix-im"
                                   << "Vantorell";
        // A name that is not replaced comes back unchanged, down to its double space.
        QTest::newRow("other") << "Acme  Chat"
                               << "Acme  Chat";
        // The whole name has to match, so merely beginning with "im" is not enough.
        QTest::newRow("partial") << "imx"
                                 << "imx";
    }
    void siteName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(vt::AppInfo::siteName(name), expected);
    }

    void footer()
    {
        QCOMPARE(vt::AppInfo::footer(QStringLiteral("Vantorell")),
            QStringLiteral("Vantorell for Linux 1.0.1"));
    }
};

VT_TEST_GUILESS_MAIN(TestAppConfig)
#include "test_app_config.moc"
