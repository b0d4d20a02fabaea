/*
 * Pins down how an update entry is read from the manifest and when it counts as newer than the
 * installed program. The newer rows set code and name directly and ask isNewerThan; parts checks
 * the splitting and comparing of names by themselves. The fields rows and entries go through
 * appUpdateEntryOf, which gives no value where there is no usable update.
 */
#include "data/model/app_update_info.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QtTest>

using namespace vt;

// The update manifest's entries and the newer-than rule: codes before names, names compared
// part by part as numbers, and every odd value read leniently.
class TestAppUpdateInfo : public QObject {
    Q_OBJECT
private:
    // Text that is not a JSON object gives an empty object and no error, so a typing slip in a
    // case shows up as a missing entry.
    static QJsonObject manifest(const QByteArray& json)
    {
        return QJsonDocument::fromJson(json).object();
    }

private Q_SLOTS:
    void newer_data()
    {
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("version");
        QTest::addColumn<qint64>("localCode");
        QTest::addColumn<QString>("localName");
        QTest::addColumn<bool>("newer");
        // Both codes are set, so 262 over 261 decides although 1.0.0 is below 9.9.9.
        QTest::newRow("higher code, any names") << 262LL << "1.0.0" << 261LL << "9.9.9" << true;
        // Equal codes settle it as well: the higher name is not consulted.
        QTest::newRow("same code, higher name") << 262LL << "9.0" << 262LL << "1.0" << false;
        // A code of 0 means none. With one side missing, codes cannot be compared and the names
        // decide.
        QTest::newRow("no entry code: by names") << 0LL << "1.0.2" << 261016LL << "1.0.1" << true;
        QTest::newRow("no local code: higher") << 262LL << "1.0.2" << 0LL << "1.0.1" << true;
        QTest::newRow("equal names") << 0LL << "1.0.1" << 0LL << "1.0.1" << false;
        QTest::newRow("trailing zero") << 0LL << "1.0" << 0LL << "1.0.0" << false;
        // Part by part 10 is above 9, while as text "1.10" would sort before "1.9".
        QTest::newRow("numbers not text") << 0LL << "1.10" << 0LL << "1.9" << true;
        QTest::newRow("v2") << 0LL << "v2" << 0LL << "1.9" << true;
        QTest::newRow("2.0-beta equals 2.0") << 0LL << "2.0-beta" << 0LL << "2.0" << false;
        // The empty middle part counts as 0, giving 1, 0, 2 against 1, 0, 1.
        QTest::newRow("1..2 is 1.0.2") << 0LL << "1..2" << 0LL << "1.0.1" << true;
        QTest::newRow("lower") << 0LL << "1.0.0" << 0LL << "1.0.1" << false;
    }
    void newer()
    {
        QFETCH(qint64, code);
        QFETCH(QString, version);
        QFETCH(qint64, localCode);
        QFETCH(QString, localName);
        QFETCH(bool, newer);
        AppUpdateInfo info;
        info.code = code;
        info.version = version;
        info.url = QStringLiteral("https://update.example/");
        QCOMPARE(info.isNewerThan(localCode, localName), newer);
    }

    void parts()
    {
        // Split at the dots, each part gives its first run of digits: "v2" is 2, "10a5" is 10,
        // "2-beta" is 2, while "beta" and the empty end have none and are 0.
        QCOMPARE(versionPartsOf(u"v2.10a5.2-beta.beta."_qs), (QList<qint64> { 2, 10, 2, 0, 0 }));
        // An empty name still has one part, so it compares like "0".
        QCOMPARE(versionPartsOf(QString()), QList<qint64> { 0 });
        // Too long for 64 bits: 0.
        QCOMPARE(versionPartsOf(u"99999999999999999999999.1"_qs), (QList<qint64> { 0, 1 }));
        QCOMPARE(compareVersionNames(u"1.0"_qs, u"1.0.0"_qs), 0);
        QCOMPARE(compareVersionNames(u"1.2"_qs, u"1.10"_qs), -1);
    }

    void fields_data()
    {
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<bool>("force");
        QTest::newRow("code text with blanks")
            << QByteArray(R"({"url":"u","code":" 262 "})") << 262LL << false;
        // The fraction is cut off, not rounded: 262.9 gives 262.
        QTest::newRow("code real") << QByteArray(R"({"url":"u","code":262.9})") << 262LL << false;
        QTest::newRow("code true") << QByteArray(R"({"url":"u","code":true})") << 1LL << false;
        QTest::newRow("code without digits")
            << QByteArray(R"({"url":"u","code":"abc"})") << 0LL << false;
        QTest::newRow("force TRUE") << QByteArray(R"({"url":"u","force":"TRUE"})") << 0LL << true;
        // Of the texts tried, "TRUE" counts whatever its case and "yes" does not; the number 1
        // does.
        QTest::newRow("force yes") << QByteArray(R"({"url":"u","force":"yes"})") << 0LL << false;
        QTest::newRow("force 1") << QByteArray(R"({"url":"u","force":1})") << 0LL << true;
    }
    void fields()
    {
        QFETCH(QByteArray, entry);
        QFETCH(qint64, code);
        QFETCH(bool, force);
        // Wraps the row's entry under the windows key, so the whole path from manifest to fields
        // is tested.
        const auto info = appUpdateEntryOf(manifest("{\"windows\":" + entry + "}"), u"windows"_qs);
        // Returns on failure, before the empty optional would be read below.
        QVERIFY(info);
        QCOMPARE(info->code, code);
        QCOMPARE(info->force, force);
    }

    void entries()
    {
        // Single quotes stand for double ones.
        const QJsonObject m = manifest(QByteArray("{'windows':{'url':'  https://u/x  ',"
                                                  "'version':' 1.0.2 ','note':' a\\nb '},"
                                                  "'android':{'url':'  ','version':'9'},"
                                                  "'ios':'text','macos':[1]}")
                                           .replace('\'', '"'));
        const auto windows = appUpdateEntryOf(m, u"windows"_qs);
        QVERIFY(windows);
        QCOMPARE(windows->url, u"https://u/x"_qs);
        QCOMPARE(windows->version, u"1.0.2"_qs);
        QCOMPARE(windows->note, u" a\nb "_qs); // notes stay as sent
        // The missing code shows as +0. The note is given by length, not by text: blank, a, line
        // break, b, blank make 5.
        QCOMPARE(
            windows->toString(), u"AppUpdateInfo(1.0.2+0 force=false https://u/x note=5字 )"_qs);
        QVERIFY(!appUpdateEntryOf(m, u"android"_qs)); // a blank url is no update
        // A string here and a list in the next check: neither is an object, so neither is an
        // entry.
        QVERIFY(!appUpdateEntryOf(m, u"ios"_qs));
        QVERIFY(!appUpdateEntryOf(m, u"macos"_qs));
        QVERIFY(!appUpdateEntryOf(m, u"missing"_qs));
        QVERIFY(!appUpdateEntryOf(m, QString()));
        QCOMPARE(platformKeyOf(TargetPlatform::windows), std::optional<QString>(u"windows"_qs));
        // A platform without a key has no place in the manifest, so no value is returned rather
        // than an empty key.
        QVERIFY(!platformKeyOf(TargetPlatform::other));
    }
};

VT_TEST_GUILESS_MAIN(TestAppUpdateInfo)
#include "test_app_update_info.moc"
