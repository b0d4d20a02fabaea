/*
 * Checks how UserInfo, GlobalConfig and AppSetting are read from loosely typed JSON and written
 * back. Literals go through decodedObject into fromJson, the typed fields are compared, and
 * several cases feed toJson output to fromJson again to see what survives. Numbers and flags may
 * arrive as text, and the tables fix which missing or unreadable values fall back to a default.
 * The cases share no state and need no store, so their order does not matter.
 */
#include "data/model/app_setting.h"
#include "data/model/global_config.h"
#include "data/model/user_info.h"
#include "test_main.h"

#include "core/util/json.h"

#include <QtTest>

using namespace vt;

namespace {

// Expects text that is a JSON object. On anything else value() throws, so a mistyped literal stops
// the test instead of passing as an empty object full of defaults.
QJsonObject decodedObject(const char* text)
{
    return json::decodeObject(QByteArray(text)).value();
}

} // namespace

class TestSessionModels : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void userFromSignInReply()
    {
        const QJsonObject reply
            = decodedObject(R"({"id":77,"account":"neo","sex":"1","is_auth":true,
            "name_py":"n","qrUrl":"q","extra":{"x":1}})");
        const UserInfo u = UserInfo::fromJson(reply);
        QCOMPARE(u.userId, QStringLiteral("77"));
        QCOMPARE(u.sex, 1);
        QCOMPARE(u.isAuth, 1);
        QCOMPARE(u.namePy, QStringLiteral("n"));
        QCOMPARE(u.toJson(), reply); // unchanged, extra keys included
        // With both keys present user_id wins over id, so the result is 5 and not 6.
        QCOMPARE(UserInfo::fromJson(decodedObject(R"({"user_id":"5","id":"6"})")).userId,
            QStringLiteral("5"));
    }

    // A user filled in field by field has no source object to hand back, so toJson builds one from
    // the fields. Parsing that object and writing it again must give the same 13 keys and values.
    void userWithoutRawWritesItsFields()
    {
        UserInfo u;
        u.userId = QStringLiteral("1");
        u.role = 2;
        const QJsonObject j = u.toJson();
        QCOMPARE(j.size(), 13);
        QCOMPARE(j.value(QStringLiteral("user_id")).toString(), QStringLiteral("1"));
        QCOMPARE(j.value(QStringLiteral("role")).toInteger(), 2);
        QCOMPARE(UserInfo::fromJson(j).toJson(), j);
    }

    // The names are tried in the order display, real, account. Each is trimmed and a blank one is
    // skipped: with "", a tab and " A" the result is "A".
    void userName_data()
    {
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("real");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("expected");
        QTest::newRow("display") << " D "
                                 << "R"
                                 << "A"
                                 << "D";
        QTest::newRow("blank display") << "   "
                                       << "R"
                                       << "A"
                                       << "R";
        QTest::newRow("account") << ""
                                 << "\t"
                                 << " A"
                                 << "A";
        // With all three blank a fixed placeholder is returned, so callers do not get an empty
        // name.
        QTest::newRow("all blank") << " "
                                   << ""
                                   << "  "
                                   << "未命名";
    }
    void userName()
    {
        QFETCH(QString, display);
        QFETCH(QString, real);
        QFETCH(QString, account);
        QFETCH(QString, expected);
        UserInfo u;
        u.displayName = display;
        u.realname = real;
        u.account = account;
        QCOMPARE(u.name(), expected);
    }

    // The two users differ in motto, in the spaces around the display name and in an explicit
    // empty realname, and must still be equal.
    void userEqualityIgnoresOtherFields()
    {
        UserInfo a = UserInfo::fromJson(
            decodedObject(R"({"user_id":"1","displayName":"N","avatar":"a","motto":"x"})"));
        UserInfo b = UserInfo::fromJson(decodedObject(
            R"({"user_id":"1","realname":"","displayName":" N ","avatar":"a","motto":"y"})"));
        QVERIFY(a == b);
        // Equal users must hash equally, or a QHash or QSet could hold both as separate keys.
        QCOMPARE(qHash(a), qHash(b));
        // The avatar does take part: changing it alone ends the equality.
        b.avatar = QStringLiteral("b");
        QVERIFY(!(a == b));
    }

    void configDefaults()
    {
        // A missing object and an empty one must lead to the same defaults, so both run through
        // the same checks.
        for (const auto& input :
            { std::optional<QJsonObject>(), std::optional<QJsonObject>(QJsonObject()) }) {
            const GlobalConfig g = GlobalConfig::fromJson(input);
            QCOMPARE(g.sysInfo.name, QStringLiteral("Im"));
            QCOMPARE(g.sysInfo.regtype, 2);
            QCOMPARE(g.sysInfo.runMode, 2);
            QCOMPARE(g.sysInfo.ipregion, 1);
            QCOMPARE(g.chatInfo.redoTime, 86400);
            QCOMPARE(g.compass.mode, 2);
            QVERIFY(g.compass.list.isEmpty());
            QVERIFY(!g.demoMode);
            QVERIFY(g.raw.isEmpty());
            QCOMPARE(g.maxUploadMb(), 10);
        }
    }

    void configFields_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("redoTime");
        QTest::addColumn<qint64>("webrtc");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("demo");
        QTest::newRow("no chatInfo")
            << R"({"sysInfo":{"name":"X"}})" << 86400LL << 1LL << "X" << false;
        QTest::newRow("redoTime text")
            << R"({"chatInfo":{"redoTime":"120","webrtc":0}})" << 120LL << 0LL << "Im" << false;
        // Zero is a given value and not a missing one, so redoTime stays 0 instead of falling back
        // to 86400.
        QTest::newRow("redoTime zero")
            << R"({"chatInfo":{"redoTime":0}})" << 0LL << 1LL << "Im" << false;
        // An empty name falls back to the default, unlike a zero number. The demo flag is read
        // from the key "demon_mode", where the text "1" counts as true.
        QTest::newRow("empty name")
            << R"({"sysInfo":{"name":""},"demon_mode":"1"})" << 86400LL << 1LL << "Im" << true;
        // A block of the wrong type is treated like an absent one: its fields take their defaults,
        // and the rest of the object is still read.
        QTest::newRow("blocks not objects")
            << R"({"sysInfo":[1],"chatInfo":"x","demon_mode":1})" << 86400LL << 1LL << "Im" << true;
    }
    void configFields()
    {
        QFETCH(QString, input);
        QFETCH(qint64, redoTime);
        QFETCH(qint64, webrtc);
        QFETCH(QString, name);
        QFETCH(bool, demo);
        // The temporary from toUtf8() lives until the end of the full expression, so the pointer
        // stays valid while decodedObject copies the text.
        const GlobalConfig g = GlobalConfig::fromJson(decodedObject(input.toUtf8().constData()));
        QCOMPARE(g.chatInfo.redoTime, redoTime);
        QCOMPARE(g.chatInfo.webrtc, webrtc);
        // No row sets groupChat, so it must show its default even where chatInfo is present with
        // other fields.
        QCOMPARE(g.chatInfo.groupChat, 1);
        QCOMPARE(g.sysInfo.name, name);
        QCOMPARE(g.demoMode, demo);
    }

    // Only a positive whole number is accepted, written as a number or as text. "50" gives 50,
    // while 0, -5, "big" and "2.5" give the default 10; the fraction is not cut to 2.
    void maxUploadMb_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("text 50") << R"({"fileUpload":{"size":"50"}})" << 50LL;
        QTest::newRow("number 20") << R"({"fileUpload":{"size":20}})" << 20LL;
        QTest::newRow("zero") << R"({"fileUpload":{"size":0}})" << 10LL;
        QTest::newRow("negative") << R"({"fileUpload":{"size":-5}})" << 10LL;
        QTest::newRow("text big") << R"({"fileUpload":{"size":"big"}})" << 10LL;
        QTest::newRow("fraction") << R"({"fileUpload":{"size":"2.5"}})" << 10LL;
        QTest::newRow("not an object") << R"({"fileUpload":"50"})" << 10LL;
        QTest::newRow("absent") << R"({"sysInfo":{}})" << 10LL;
    }
    void maxUploadMb()
    {
        QFETCH(QString, input);
        QFETCH(qint64, expected);
        QCOMPARE(GlobalConfig::fromJson(decodedObject(input.toUtf8().constData())).maxUploadMb(),
            expected);
    }

    void configEqualityAndCachedForm()
    {
        // a and b differ in the upload size, in type "3" against 3, and in the stray list entries
        // 5 and "x". Parsing evens out the last two, which leaves the upload size as the only
        // difference.
        const GlobalConfig a = GlobalConfig::fromJson(decodedObject(R"({"fileUpload":{"size":50},
            "chatInfo":{"stun":"turn:t","stunUser":"u","stunPass":"p"},
            "compass":{"mode":1,"list":[{"name":"n","type":"3"},5,"x"]}})"));
        const GlobalConfig b = GlobalConfig::fromJson(decodedObject(R"({"fileUpload":{"size":70},
            "chatInfo":{"stun":"turn:t","stunUser":"u","stunPass":"p"},
            "compass":{"mode":1,"list":[{"name":"n","type":3}]}})"));
        QVERIFY(a == b); // differ only in "fileUpload"
        QCOMPARE(a.compass.list.size(), 1);
        QCOMPARE(a.compass.list.first().type, 3);
        QCOMPARE(qHash(a.compass), qHash(b.compass));

        // The cache keeps neither "fileUpload" nor the TURN credential.
        const QJsonObject cached = a.toJson();
        // QJsonObject returns its keys sorted, so the expected list is alphabetical whatever order
        // toJson inserts them in.
        QCOMPARE(cached.keys(), (QStringList { "chatInfo", "compass", "demon_mode", "sysInfo" }));
        QVERIFY(!cached.value(QStringLiteral("chatInfo"))
                     .toObject()
                     .contains(QStringLiteral("stunPass")));
        // Searching the encoded text also rules out the password being kept under another key or
        // at another depth. The quotes keep a p inside a longer word from matching.
        QVERIFY(!QString::fromUtf8(json::encode(cached)).contains(QStringLiteral("\"p\"")));
        const GlobalConfig restored = GlobalConfig::fromJson(cached);
        // The size 50 was not cached, so the restored limit is the default until a full config is
        // applied again.
        QCOMPARE(restored.maxUploadMb(), 10);
        QCOMPARE(restored.chatInfo.stunUser, QStringLiteral("u"));
        QCOMPARE(restored.chatInfo.stunPass, QString());
        QCOMPARE(restored.compass, a.compass);
        QCOMPARE(restored.sysInfo, a.sysInfo);
        // Leaving out the password is done by the whole config's toJson. The chatInfo part on its
        // own still writes it, so its output must not go to the cache directly.
        QCOMPARE(
            a.chatInfo.toJson().value(QStringLiteral("stunPass")).toString(), QStringLiteral("p"));
    }

    void appSetting_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("voice");
        QTest::addColumn<bool>("vibrate");
        QTest::addColumn<bool>("circle");
        QTest::newRow("none") << QString() << true << true << false;
        QTest::newRow("empty") << "{}" << true << true << false;
        QTest::newRow("voice text 0") << R"({"voiceStatus":"0"})" << false << true << false;
        // Empty text reads as false, whereas unreadable text such as "maybe" in the last row keeps
        // the default.
        QTest::newRow("voice empty text") << R"({"voiceStatus":""})" << false << true << false;
        QTest::newRow("all set") << R"({"voiceStatus":true,"vibrateStatus":0,"circleAvatar":"1"})"
                                 << true << false << true;
        QTest::newRow("unreadable keeps default")
            << R"({"vibrateStatus":"maybe"})" << true << true << false;
    }
    void appSetting()
    {
        QFETCH(QString, input);
        QFETCH(bool, voice);
        QFETCH(bool, vibrate);
        QFETCH(bool, circle);
        // isNull() and not isEmpty(): only the null string of the "none" row stands for a missing
        // object, while "{}" has to pass through the decoder.
        const auto map = input.isNull() ? std::nullopt : json::decodeObject(input.toUtf8());
        const AppSetting s = AppSetting::fromJson(map);
        QCOMPARE(s, (AppSetting { voice, vibrate, circle }));
        QCOMPARE(AppSetting::fromJson(s.toJson()), s);
    }

    void appSettingCopyWith()
    {
        const AppSetting s;
        // The arguments are voice, vibrate and circle, and nullopt or an omitted one keeps the
        // current value. The defaults true, true, false therefore become true, false, true.
        const AppSetting t = s.copyWith(std::nullopt, false, true);
        QCOMPARE(t, (AppSetting { true, false, true }));
        QCOMPARE(t.copyWith(false), (AppSetting { false, false, true }));
    }
};

VT_TEST_GUILESS_MAIN(TestSessionModels)
#include "test_session_models.moc"
