/*
 * Checks how SessionStore restores a session from stored preferences, publishes changes and
 * persists them. A case prepares the preferences through StoreFixture, fetches the store from the
 * container and compares its state, its stateChanged signals and what storage holds. Values meant
 * to be restored are saved before the store is fetched or before a restart. The user, the token
 * and the ready flag are separate: a restored user and token count as signed in, but ready comes
 * only with applyLogin or markReady and outlasts clearSession.
 */
#include "composition/services/services.h"
#include "data/store/session_store.h"
#include "test_main.h"

#include "await.h"
#include "core/util/json.h"
#include "core/util/service_container.h"
#include "store_fixture.h"

#include <QtTest>

using namespace vt;

namespace {

// The extra "vip" value lets a test check that the whole user object survives storage in raw.
UserInfo user(const char* id, const char* name)
{
    return UserInfo::fromJson(QJsonObject { { QStringLiteral("user_id"), QString::fromLatin1(id) },
        { QStringLiteral("displayName"), QString::fromLatin1(name) },
        { QStringLiteral("vip"), 3 } });
}

} // namespace

class TestSessionStore : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Without the engine's preference store there is no session to restore.
    void buildingWithoutTheStoreFails()
    {
        ServiceContainer c;
        vt::registerServices(c);
        // Registering the services must succeed on its own; the exception is expected only when
        // the session store is requested.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, c.get<SessionStore>());
    }

    void restoreFromEmptyStore()
    {
        StoreFixture f;
        const auto& s = f.container->get<SessionStore>();
        QVERIFY(!s.state().user);
        QVERIFY(!s.hasToken());
        QVERIFY(!s.ready());
        QVERIFY(!s.signedIn());
        QCOMPARE(s.state().config, GlobalConfig {});
        QCOMPARE(s.state().setting, AppSetting {});
    }

    void restoreReadsStoredSession()
    {
        StoreFixture f;
        vt::test::await(f.store().saveAuthToken(QStringLiteral("tok")));
        vt::test::await(f.store().saveUserInfo(user("9", "Nine").toJson()));
        vt::test::await(f.store().saveAppSetting(AppSetting { false, true, true }.toJson()));
        vt::test::await(f.store().saveGlobalConfig(QJsonObject {
            { QStringLiteral("chatInfo"), QJsonObject { { QStringLiteral("redoTime"), 5 } } } }));
        // The values were saved straight to the preferences, so the restart makes the session
        // store start from them.
        f.restart();
        const auto& s = f.container->get<SessionStore>();
        QVERIFY(s.hasToken());
        QVERIFY(s.signedIn());
        // Restoring alone does not make the session ready, even when it is signed in.
        QVERIFY(!s.ready());
        QCOMPARE(s.userId(), QStringLiteral("9"));
        QCOMPARE(s.userName(), QStringLiteral("Nine"));
        QCOMPARE(s.state().user->raw.value(QStringLiteral("vip")).toInt(), 3);
        QCOMPARE(s.state().setting, (AppSetting { false, true, true }));
        QCOMPARE(s.state().config.chatInfo.redoTime, 5);
    }

    // Covers broken JSON, an array where an object is expected and a bare number. Each reads as if
    // nothing were stored, and none of them may keep the store from being built.
    void malformedStoredValuesReadAsDefaults()
    {
        StoreFixture f;
        f.put(QStringLiteral("userInfo"), QStringLiteral("{oops"));
        f.put(QStringLiteral("appSetting"), QStringLiteral("[1]"));
        f.put(QStringLiteral("globalConfig"), QStringLiteral("12"));
        const auto& s = f.container->get<SessionStore>();
        QVERIFY(!s.state().user);
        QCOMPARE(s.state().setting, AppSetting {});
        QCOMPARE(s.state().config, GlobalConfig {});
    }

    void applyLoginPublishesAndStoresAtOnce()
    {
        StoreFixture f;
        auto& s = f.container->get<SessionStore>();
        QSignalSpy spy(&s, &SessionStore::stateChanged);
        QString seenToken;
        // Receiver and sender are used in one thread, so the lambda runs inside applyLogin while
        // the signal is being emitted. It records what the preferences hold at that moment.
        connect(&s, &SessionStore::stateChanged, this,
            [&] { seenToken = f.store().authToken().value_or(QString()); });
        // Has to be registered before the call. QtTest also fails the case if this exact message
        // does not arrive, so the log text is checked as well.
        QTest::ignoreMessage(QtInfoMsg, "[会话] 登录成功：9 / Nine");
        // Nothing is awaited afterwards: the token and user must be readable from the preferences
        // as soon as the call returns.
        s.applyLogin(user("9", "Nine"), QStringLiteral("tok"));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(seenToken, QStringLiteral("tok")); // listeners see the new preference
        QCOMPARE(f.store().authToken(), QStringLiteral("tok"));
        QCOMPARE(UserInfo::fromJson(f.store().userInfo().value()).userId, QStringLiteral("9"));
        QVERIFY(s.ready());
        QVERIFY(s.hasToken());
        QVERIFY(s.signedIn());
        QVERIFY(!f.iniBytes().contains("tok"));
    }

    void applyLoginToken_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<QString>("expectedToken");
        QTest::addColumn<bool>("hasToken");
        using T = std::optional<QString>;
        // An absent token means "keep what is stored", so "old" stays in use and the session is
        // signed in.
        QTest::newRow("no token keeps the stored one")
            << T(QStringLiteral("old")) << T() << "old" << true;
        QTest::newRow("new token replaces")
            << T(QStringLiteral("old")) << T(QStringLiteral("new")) << "new" << true;
        QTest::newRow("no token and none stored") << T() << T() << "" << false;
        // An empty token is a given value, unlike an absent one: it replaces "old" and leaves the
        // session without a token.
        QTest::newRow("empty token") << T(QStringLiteral("old")) << T(QString()) << "" << false;
    }
    void applyLoginToken()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, given);
        QFETCH(QString, expectedToken);
        QFETCH(bool, hasToken);
        StoreFixture f;
        // Saving only when the row has a value keeps "nothing stored" distinct from an empty
        // stored token.
        if (stored) {
            vt::test::await(f.store().saveAuthToken(*stored));
        }
        auto& s = f.container->get<SessionStore>();
        s.applyLogin(user("1", "A"), given);
        QCOMPARE(f.store().authToken().value_or(QString()), expectedToken);
        QCOMPARE(s.hasToken(), hasToken);
        // Every row logs in with a user, so here signedIn depends on the token alone.
        QCOMPARE(s.signedIn(), hasToken);
        QVERIFY(s.ready());
    }

    // Clearing removes the user, token and client id, while the ready flag, the app settings and
    // the language stay.
    void clearSessionKeepsReadyAndOtherKeys()
    {
        StoreFixture f;
        vt::test::await(f.store().saveLanguage(QStringLiteral("en")));
        auto& s = f.container->get<SessionStore>();
        s.applySetting(AppSetting { false, false, false });
        s.applyLogin(user("1", "A"), QStringLiteral("tok"));
        // Saved after the login, so its absence further down can only be the work of clearSession.
        vt::test::await(f.store().saveClientId(QStringLiteral("c")));
        QTest::ignoreMessage(QtInfoMsg, "[会话] 已清除本地会话");
        s.clearSession();
        QVERIFY(s.ready());
        QVERIFY(!s.hasToken());
        QVERIFY(!s.state().user);
        QCOMPARE(s.state().setting, (AppSetting { false, false, false }));
        QCOMPARE(f.store().authToken(), std::nullopt);
        QCOMPARE(f.store().userInfo(), std::nullopt);
        QCOMPARE(f.store().clientId(), std::nullopt);
        QCOMPARE(f.store().language(), QStringLiteral("en"));
        QVERIFY(f.store().appSetting().has_value());
    }

    void applyConfigAndSettingPersist()
    {
        StoreFixture f;
        auto& s = f.container->get<SessionStore>();
        QSignalSpy spy(&s, &SessionStore::stateChanged);
        // Holds two values that must live in memory only, the password and the upload size, next
        // to webrtc 0, which has to be stored.
        GlobalConfig g = GlobalConfig::fromJson(
            QJsonObject { { QStringLiteral("chatInfo"),
                              QJsonObject { { QStringLiteral("stunPass"), QStringLiteral("PW") },
                                  { QStringLiteral("webrtc"), 0 } } },
                { QStringLiteral("fileUpload"), QJsonObject { { QStringLiteral("size"), 99 } } } });
        s.applyConfig(g);
        s.applySetting(AppSetting {}.copyWith(false));
        // Each apply call emits exactly one signal, two in total.
        QCOMPARE(spy.count(), 2);
        QCOMPARE(s.state().config.chatInfo.stunPass, QStringLiteral("PW")); // live copy keeps it
        QCOMPARE(s.state().config.maxUploadMb(), 99);
        QVERIFY(!f.iniBytes().contains("PW"));
        // After the restart only the stored part is left: webrtc is still 0, the password is empty
        // and the upload limit drops from 99 to 10.
        f.restart();
        const auto& again = f.container->get<SessionStore>();
        QCOMPARE(again.state().config.chatInfo.webrtc, 0);
        QCOMPARE(again.state().config.chatInfo.stunPass, QString());
        QCOMPARE(again.state().config.maxUploadMb(), 10);
        QVERIFY(!again.state().setting.voiceStatus);
    }

    void markReadyKeepsTheRest()
    {
        StoreFixture f;
        auto& s = f.container->get<SessionStore>();
        // The returned state and the store itself are both checked, since markReady has to change
        // the store and not just hand back an altered copy.
        const SessionState st = s.markReady();
        QVERIFY(st.ready);
        QVERIFY(s.ready());
        QVERIFY(!st.user && !st.hasToken);
    }

    void copyWith()
    {
        SessionState s;
        s.user = user("1", "A");
        // clearUser wins over a user given in the same call. The flag is needed because leaving
        // user out means keeping the current one, as the empty change set at the end shows.
        const SessionState cleared = s.copyWith({ .user = user("2", "B"), .clearUser = true });
        QVERIFY(!cleared.user);
        const SessionState replaced = s.copyWith({ .user = user("2", "B"), .hasToken = true });
        QCOMPARE(replaced.user->userId, QStringLiteral("2"));
        QVERIFY(replaced.hasToken);
        QVERIFY(!replaced.ready);
        QCOMPARE(s.copyWith({}).user->userId, QStringLiteral("1"));
    }
};

VT_TEST_GUILESS_MAIN(TestSessionStore)
#include "test_session_store.moc"
