/*
 * Checks that a credential store keeps plain settings in an ini file and secrets in a vault, and
 * that both outlive the store object. Qt Test calls init() before each test function or data row,
 * giving it a fresh folder and an in-memory vault. Tests then write through the store, wait for
 * the returned task, and call reopen() to build a second store over the same file and vault, which
 * stands for a restart. SlowVault replaces the in-memory vault where the order of events during
 * opening matters. A store reads as empty until its open() has finished, so tests wait for that
 * before they expect values.
 */
#include "await.h"
#include "composition/services/services.h"
#include "core/store/credential_store.h"
#include "core/store/memory_vault.h"
#include "core/util/service_container.h"
#include "file_mode.h"
#include "test_main.h"
#include <QCoroTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using vt::CredentialStore;
using vt::MemoryVault;

namespace {

// Keys whose values have to go to the vault. The tests loop over this list to compare the vault,
// the ini file and what a reopened store returns.
const QStringList kProtected { QStringLiteral("authToken"), QStringLiteral("savedAccounts"),
    QStringLiteral("LoginAccount"), QStringLiteral("tunora.token") };

// An unreadable or missing file gives an empty array, just as an empty file does. A bare "does not
// contain" check would therefore pass with no file at all, which is why the vault tests also check
// that the file has content.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A vault that answers its load a little later, like the OS vault does; with `failFirst`, its
// first load throws instead (a keyring that broke off its answer).
class SlowVault final : public vt::SecretVault {
public:
    int loads = 0;
    bool failFirst = false;
    QCoro::Task<Loaded> load(QStringList) override
    {
        // Counted before the wait, so a load that later throws is included, and the number tells
        // how often a store asked the vault.
        ++loads;
        // Suspends the load, so open() hands control back to the test while the vault is still
        // unanswered. Without this wait the tests could not observe a half-open store.
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        // The count is already raised here, so the first load sees 1 and throws, while a retry
        // sees 2 and succeeds.
        if (failFirst && loads == 1) {
            throw std::runtime_error("the vault broke off");
        }
        // The fixed token lets a test tell that a value came from this vault and not from the
        // file.
        co_return Loaded { true, { { QStringLiteral("authToken"), QStringLiteral("t") } } };
    }
    QCoro::Task<bool> write(QString, QString) override { co_return true; }
    QCoro::Task<bool> remove(QString) override { co_return true; }
};

} // namespace

class TestCredentialStore : public QObject {
    Q_OBJECT

    QString m_ini;
    // Shared with the stores, so the secrets in it survive when reopen() destroys one store and
    // builds the next. A test may swap it before its first reopen().
    std::shared_ptr<MemoryVault> m_vault;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Declared after the folder and the vault, so it is destroyed before them if it still exists
    // when the test object goes away.
    std::unique_ptr<CredentialStore> m_store;

    // Opens the store as a new process would (same files, same vault).
    CredentialStore& reopen()
    {
        // Dropped first so that two stores do not hold the same file during the change, since
        // make_unique would otherwise run while the old one is alive. This also invalidates every
        // reference an earlier call returned: after a second call, tests must use the new
        // reference.
        m_store.reset();
        m_store = std::make_unique<CredentialStore>(CredentialStore::Options { m_ini, m_vault });
        vt::test::await(m_store->open());
        return *m_store;
    }

private Q_SLOTS:
    void init()
    {
        // Own temporary folder: test programs run in parallel.
        QStandardPaths::setTestModeEnabled(true);
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder, so
        // no settings file carries over between tests.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_ini = m_dir->filePath(QStringLiteral("prefs.ini"));
        m_vault = std::make_shared<MemoryVault>();
    }

    // Runs after a failed test too, and destroys the store while its folder still exists, before
    // the next init() replaces that folder.
    void cleanup() { m_store.reset(); }

    // A container never makes a store of its own: the engine provides the process's one,
    // and every engine that is given it reads the same keys.
    void containersOnlyReadTheProvidedStore()
    {
        vt::ServiceContainer unwired;
        vt::registerServices(unwired);
        // Registering the services is not enough to obtain a store: get() has to throw a
        // logic_error, and its text is compared in full, so rewording the message breaks this
        // test.
        try {
            (void)unwired.get<CredentialStore>();
            QFAIL("a container without a provided store must throw");
        } catch (const std::logic_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()),
                QStringLiteral("CredentialStore 未提供：引擎须先把偏好存储交给容器"));
        }
        CredentialStore& store = reopen();
        vt::ServiceContainer first;
        vt::ServiceContainer second;
        // The containers receive a plain pointer, while m_store keeps ownership. The store must
        // therefore stay alive as long as either container is used.
        first.provide<CredentialStore>(&store);
        second.provide<CredentialStore>(&store);
        vt::test::await(first.get<CredentialStore>().saveLanguage(QStringLiteral("ja")));
        // Comparing addresses proves that the second container returns the very same object, not
        // an equal copy.
        QCOMPARE(&second.get<CredentialStore>(), &store);
        QCOMPARE(second.get<CredentialStore>().language(), QStringLiteral("ja"));
    }

    void readsBeforeOpenAreEmpty()
    {
        vt::test::await(reopen().saveLanguage(QStringLiteral("fr")));
        // A separate store over the same file, built but not opened. The language "fr" is already
        // saved there, so an empty read can come just from the store being closed.
        CredentialStore closed({ m_ini, m_vault });
        QVERIFY(!closed.isOpen());
        QCOMPARE(closed.language(), std::nullopt);
        vt::test::await(closed.open());
        QVERIFY(closed.isOpen());
        QCOMPARE(closed.language(), QStringLiteral("fr"));
    }

    void plainValuesSurviveRestart_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // These rows use text that has a meaning of its own in QSettings ini files: a slash
        // separates groups, a percent sign starts an escape, commas separate list items, and a
        // leading @ marks an encoded type. Each has to come back unchanged.
        QTest::newRow("slash in id") << "chat-bg-info12/34"
                                     << "a";
        QTest::newRow("backslash, percent, blank") << "x\\y%2F z"
                                                   << "b";
        QTest::newRow("non-ascii key") << "群聊设置"
                                       << "值";
        QTest::newRow("json with commas") << "globalConfig"
                                          << R"({"a":1,"b":[1,2],"c":"x, y"})";
        QTest::newRow("looks like a variant") << "k"
                                              << "@Variant(abc)";
        // An empty string is a stored value and must come back as present, not as a missing key.
        QTest::newRow("empty value") << "k"
                                     << "";
    }
    void plainValuesSurviveRestart()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        auto& s = reopen();
        QVERIFY(vt::test::await(s.setString(key, value)));
        QCOMPARE(s.getString(key), std::optional<QString>(value));
        auto& again = reopen();
        QCOMPARE(again.getString(key), std::optional<QString>(value));
        // The key list must hold the original spelling, so a key escaped for the file has to be
        // unescaped again when it is listed.
        QCOMPARE(again.keys(), QStringList { key });
        // Writing nullopt removes the key, and the reopen that follows shows that the removal
        // reached the file.
        QVERIFY(vt::test::await(again.setString(key, std::nullopt)));
        QCOMPARE(reopen().getString(key), std::nullopt);
    }

    void booleansSurviveRestart()
    {
        auto& s = reopen();
        // A key that was never written reads as false.
        QVERIFY(!s.getBool(QStringLiteral("fullScreenCallHintShown")));
        QVERIFY(vt::test::await(s.setBool(QStringLiteral("fullScreenCallHintShown"), true)));
        QVERIFY(vt::test::await(s.setBool(QStringLiteral("other"), false)));
        QVERIFY(s.getBool(QStringLiteral("fullScreenCallHintShown")));
        auto& again = reopen();
        QVERIFY(again.getBool(QStringLiteral("fullScreenCallHintShown")));
        QVERIFY(!again.getBool(QStringLiteral("other")));
        // Booleans are kept as text, so a stored false differs from a missing key when read with
        // getString(), although getBool() gives false for both.
        QCOMPARE(again.getString(QStringLiteral("other")), QStringLiteral("false"));
    }

    void getJson_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("present");
        QTest::addColumn<int>("size");
        // Only a complete JSON object counts as present. An empty object is present with size 0,
        // whereas lists, numbers, broken text and text after the closing brace give nullopt; the
        // size column is not compared for those.
        QTest::newRow("object") << R"({"a":1})" << true << 1;
        QTest::newRow("empty object") << "{}" << true << 0;
        QTest::newRow("list") << "[1,2]" << false << 0;
        QTest::newRow("number") << "42" << false << 0;
        QTest::newRow("empty text") << "" << false << 0;
        QTest::newRow("malformed") << "{\"a\":" << false << 0;
        QTest::newRow("trailing garbage") << "{} x" << false << 0;
    }
    void getJson()
    {
        QFETCH(QString, stored);
        QFETCH(bool, present);
        QFETCH(int, size);
        auto& s = reopen();
        // One key lives in the plain file and the other in the vault, so both storage paths must
        // parse alike.
        for (const QString& key :
            { QStringLiteral("appSetting"), QStringLiteral("LoginAccount") }) {
            QVERIFY(vt::test::await(s.setString(key, stored)));
            const auto got = s.getJson(key);
            QCOMPARE(got.has_value(), present);
            if (got) {
                QCOMPARE(got->size(), size);
            }
        }
    }

    void malformedJsonIsOverwrittenByNextWrite()
    {
        auto& s = reopen();
        for (const QString& key :
            { QStringLiteral("clearedChats"), QStringLiteral("savedAccounts") }) {
            // setString() does not check the text, which is how broken JSON can get into either
            // storage place.
            QVERIFY(vt::test::await(s.setString(key, QStringLiteral("{not json"))));
        }
        auto& again = reopen();
        for (const QString& key :
            { QStringLiteral("clearedChats"), QStringLiteral("savedAccounts") }) {
            // Broken text reads as missing and must not block the key: the setJson() that follows
            // has to succeed, and the third store must find the new object.
            QCOMPARE(again.getJson(key), std::nullopt);
            QVERIFY(
                vt::test::await(again.setJson(key, QJsonObject { { QStringLiteral("k"), 1 } })));
        }
        auto& third = reopen();
        for (const QString& key :
            { QStringLiteral("clearedChats"), QStringLiteral("savedAccounts") }) {
            QCOMPARE(third.getJson(key), QJsonObject({ { QStringLiteral("k"), 1 } }));
        }
    }

    void protectedKeysLiveOnlyInTheVault()
    {
        auto& s = reopen();
        QVERIFY(s.vaultAvailable());
        for (const QString& key : kProtected) {
            QVERIFY(CredentialStore::isProtectedKey(key));
            QVERIFY(vt::test::await(s.setString(key, QStringLiteral("SECRET-") + key)));
        }
        QVERIFY(vt::test::await(s.setString(QStringLiteral("language"), QStringLiteral("en"))));
        const QByteArray ini = fileBytes(m_ini);
        // Finding the unprotected key proves that the file was written and read, which gives the
        // absence checks below their meaning.
        QVERIFY(ini.contains("language"));
        QVERIFY(!ini.contains("SECRET"));
        for (const QString& key : kProtected) {
            // The names of protected keys must stay out of the file as well, not just their
            // values.
            QVERIFY2(!ini.contains(key.toUtf8()), qPrintable(key));
            QCOMPARE(m_vault->contents().value(key), QStringLiteral("SECRET-") + key);
        }
        // Protected keys are left out of the key list although the store holds a value for them.
        QVERIFY(!s.keys().contains(QStringLiteral("authToken")));
        auto& again = reopen();
        for (const QString& key : kProtected) {
            QCOMPARE(again.getString(key), QStringLiteral("SECRET-") + key);
        }
    }

    void withoutVaultSecretsStayInMemory()
    {
        // Passing false makes a vault that reports itself unavailable. It has to be replaced
        // before reopen(), because the store receives its vault when it is built.
        m_vault = std::make_shared<MemoryVault>(false);
        auto& s = reopen();
        QVERIFY(!s.vaultAvailable());
        for (const QString& key : kProtected) {
            // The write reports success although nothing is saved, so true does not promise that a
            // secret will survive a restart when vaultAvailable() is false.
            QVERIFY(vt::test::await(s.setString(key, QStringLiteral("SECRET-") + key)));
            QCOMPARE(s.getString(key), QStringLiteral("SECRET-") + key);
        }
        QVERIFY(s.hasSession());
        QVERIFY(vt::test::await(s.setString(QStringLiteral("language"), QStringLiteral("en"))));
        const QByteArray ini = fileBytes(m_ini);
        QVERIFY(!ini.isEmpty());
        QVERIFY(!ini.contains("SECRET"));
        QVERIFY(m_vault->contents().isEmpty());
        // Nothing was written anywhere, so the next run starts signed out.
        auto& again = reopen();
        QVERIFY(!again.hasSession());
        QCOMPARE(again.getString(QStringLiteral("savedAccounts")), std::nullopt);
        QCOMPARE(again.language(), QStringLiteral("en"));
    }

    void secretFoundInPlainFileIsScrubbed()
    {
        {
            // The inner block matters: QSettings writes pending changes at the latest in its
            // destructor, so the file is complete before the store opens it.
            QSettings raw(m_ini, QSettings::IniFormat);
            raw.setValue(QStringLiteral("authToken"), QStringLiteral("LEAKED"));
            raw.setValue(QStringLiteral("language"), QStringLiteral("fr"));
        }
        auto& s = reopen();
        // The token found in the file is not taken over as the session. It is dropped, while the
        // ordinary language value next to it is kept.
        QCOMPARE(s.authToken(), std::nullopt);
        QCOMPARE(s.language(), QStringLiteral("fr"));
        QVERIFY(!fileBytes(m_ini).contains("LEAKED"));
    }

    // The settings file holds the account's settings and caches: the user's alone, in folders
    // made owner-only, also after a rewrite, and tightened when an earlier build left it open.
    void fileIsTheUsersAlone()
    {
        using vt::test::modeOf;
        const vt::test::UsualUmask umask;
        // Neither of the two folder levels exists yet, so the store has to create both, and the
        // mode of each is checked below.
        const QString folder = m_dir->filePath(QStringLiteral("config/vantorell"));
        m_ini = folder + QStringLiteral("/prefs.ini");
        auto& s = reopen();
        QVERIFY(vt::test::await(s.saveLanguage(QStringLiteral("fr"))));
        QVERIFY(fileBytes(m_ini).contains("fr"));
        QCOMPARE(modeOf(m_ini), 0600);
        QCOMPARE(modeOf(folder), 0700);
        QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("config"))), 0700);

        // Opens the file to group and others: owner read and write make 6, group read 4 and other
        // read 4, hence 0644.
        QVERIFY(QFile::setPermissions(
            m_ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
        QCOMPARE(modeOf(m_ini), 0644);
        auto& again = reopen();
        QCOMPARE(again.language(), std::optional<QString>(QStringLiteral("fr")));
        // Checked before the next save, so it is opening the store that tightens the file. The
        // check after saving "de" then covers a rewrite.
        QCOMPARE(modeOf(m_ini), 0600);
        QVERIFY(vt::test::await(again.saveLanguage(QStringLiteral("de"))));
        QVERIFY(fileBytes(m_ini).contains("de"));
        QCOMPARE(modeOf(m_ini), 0600);
    }

    void hasSessionNeedsNonEmptyToken_data()
    {
        QTest::addColumn<std::optional<QString>>("token");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent") << std::optional<QString>() << false;
        // This optional holds a value, an empty string, and so differs from the absent row.
        // Neither counts as a session.
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        QTest::newRow("token") << std::optional<QString>(QStringLiteral("t")) << true;
    }
    void hasSessionNeedsNonEmptyToken()
    {
        QFETCH(std::optional<QString>, token);
        QFETCH(bool, expected);
        auto& s = reopen();
        QVERIFY(vt::test::await(s.setString(QStringLiteral("authToken"), token)));
        QCOMPARE(s.hasSession(), expected);
    }

    // Whether the last run ended signed in is read from the plain file as soon as the store
    // starts opening, before the vault (a keyring on the session bus) has answered.
    void storedUserKnownBeforeTheVaultAnswers_data()
    {
        QTest::addColumn<QString>("lastRun");
        QTest::addColumn<bool>("expected");
        QTest::newRow("never signed in") << "none" << false;
        QTest::newRow("signed in") << "signedIn" << true;
        QTest::newRow("signed out") << "signedOut" << false;
        QTest::newRow("empty user") << "emptyUser" << false;
    }
    void storedUserKnownBeforeTheVaultAnswers()
    {
        QFETCH(QString, lastRun);
        QFETCH(bool, expected);
        auto& last = reopen();
        if (lastRun != u"none") {
            // All rows but the first start from a signed-in state. "signedOut" then removes it
            // with clearSession(), while "emptyUser" leaves the user entry in place with empty
            // text, which must count as no user.
            vt::test::await(last.saveAuthToken(QStringLiteral("tok")));
            vt::test::await(last.saveUserInfo(
                QJsonObject { { QStringLiteral("user_id"), QStringLiteral("1") } }));
        }
        if (lastRun == u"signedOut") {
            vt::test::await(last.clearSession());
        } else if (lastRun == u"emptyUser") {
            vt::test::await(last.setString(QStringLiteral("userInfo"), QString()));
        }
        m_store.reset();

        // A new vault that answers with a token in every row, even for "never signed in". The
        // expected result can therefore come just from the plain file, and must stay the same
        // after the vault has answered.
        CredentialStore store({ m_ini, std::make_shared<SlowVault>() });
        QVERIFY(!store.hasStoredUser());
        // The task is kept, not awaited. open() runs up to the vault's wait before it returns, so
        // the file has been read by the next line while the store is not yet open.
        auto opening = store.open();
        QVERIFY(!store.isOpen());
        QCOMPARE(store.hasStoredUser(), expected);
        vt::test::await(std::move(opening));
        QCOMPARE(store.hasStoredUser(), expected);
    }

    void writeIsVisibleBeforeItCompletes()
    {
        auto& s = reopen();
        QSignalSpy changed(&s, &CredentialStore::valueChanged);
        (void)s.saveAuthToken(QStringLiteral("tok"));
        (void)s.saveClientId(QStringLiteral("c1"));
        // Neither task was awaited and no event loop has run since the calls. The new value and
        // its signal must therefore come from the part of a save that runs before its first
        // suspension.
        QCOMPARE(s.authToken(), QStringLiteral("tok"));
        QCOMPARE(s.clientId(), QStringLiteral("c1"));
        QCOMPARE(changed.count(), 2);
        // The signal's first argument is the key, and signals arrive in the order of the calls.
        QCOMPARE(changed.at(0).at(0).toString(), QStringLiteral("authToken"));
    }

    void clearSessionLeavesOtherKeys()
    {
        auto& s = reopen();
        vt::test::await(s.saveAuthToken(QStringLiteral("tok")));
        vt::test::await(
            s.saveUserInfo(QJsonObject { { QStringLiteral("user_id"), QStringLiteral("1") } }));
        vt::test::await(s.saveClientId(QStringLiteral("c1")));
        vt::test::await(s.saveLanguage(QStringLiteral("ja")));
        vt::test::await(s.saveAppSetting(QJsonObject { { QStringLiteral("voiceStatus"), false } }));
        vt::test::await(s.saveGlobalConfig(QJsonObject { { QStringLiteral("demon_mode"), true } }));
        // These two entries are protected like the token but belong to no single session.
        // clearSession() must pick its keys by name, because emptying the vault would lose them.
        vt::test::await(s.setString(QStringLiteral("savedAccounts"), QStringLiteral("[]")));
        vt::test::await(s.setString(QStringLiteral("LoginAccount"), QStringLiteral("{}")));
        vt::test::await(s.saveChatBackground(QStringLiteral("c/9"), QStringLiteral("/p.png")));

        // Takes away the token, the user info and the client id. The reopened store shows that the
        // removals were saved and that the other entries are still there.
        vt::test::await(s.clearSession());
        auto& again = reopen();
        QCOMPARE(again.authToken(), std::nullopt);
        QCOMPARE(again.userInfo(), std::nullopt);
        QCOMPARE(again.clientId(), std::nullopt);
        QVERIFY(!again.hasSession());
        QCOMPARE(again.language(), QStringLiteral("ja"));
        QVERIFY(again.appSetting().has_value());
        QVERIFY(again.globalConfig().has_value());
        QCOMPARE(again.getString(QStringLiteral("savedAccounts")), QStringLiteral("[]"));
        QCOMPARE(again.getString(QStringLiteral("LoginAccount")), QStringLiteral("{}"));
        QCOMPARE(again.chatBackground(QStringLiteral("c/9")).image, QStringLiteral("/p.png"));
    }

    void saveLanguageNoneFollowsSystem()
    {
        auto& s = reopen();
        // A language is saved first, so the empty result below proves a removal and not just that
        // nothing was ever stored.
        vt::test::await(s.saveLanguage(QStringLiteral("de")));
        vt::test::await(s.saveLanguage(std::nullopt));
        QCOMPARE(reopen().language(), std::nullopt);
    }

    void lastUserIdDefaultsToEmpty()
    {
        auto& s = reopen();
        // Returns a plain string and not an optional, so a missing entry and an empty one look the
        // same to the caller.
        QCOMPARE(s.lastUserId(), QString());
        vt::test::await(s.saveLastUserId(QStringLiteral("42")));
        QCOMPARE(reopen().lastUserId(), QStringLiteral("42"));
    }

    void chatBackground_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("filter");
        QTest::addColumn<QString>("image");
        // A null string marks the row in which nothing is stored. It differs from an empty string,
        // so the test has to ask isNull() before writing.
        QTest::newRow("missing") << QString() << false << "";
        // The filter is on for the text "1", for a number equal to 1 (also written 1.0) and for
        // true. The text "true" and the number 2 leave it off, and broken JSON gives the defaults:
        // filter off, no image.
        QTest::newRow("text 1") << R"({"filter":"1","image":"/a.png"})" << true << "/a.png";
        QTest::newRow("number 1") << R"({"filter":1})" << true << "";
        QTest::newRow("number 1.0") << R"({"filter":1.0})" << true << "";
        QTest::newRow("bool true") << R"({"filter":true})" << true << "";
        QTest::newRow("text true") << R"({"filter":"true"})" << false << "";
        QTest::newRow("number 2") << R"({"filter":2})" << false << "";
        QTest::newRow("malformed") << R"({"filter":)" << false << "";
    }
    void chatBackground()
    {
        QFETCH(QString, stored);
        QFETCH(bool, filter);
        QFETCH(QString, image);
        auto& s = reopen();
        const QString id = QStringLiteral("conv/1");
        if (!stored.isNull()) {
            vt::test::await(s.setString(CredentialStore::chatBackgroundKey(id), stored));
        }
        const auto bg = s.chatBackground(id);
        QCOMPARE(bg.filter, filter);
        QCOMPARE(bg.image, image);
    }

    void clearChatBackgroundsOnlyThose()
    {
        auto& s = reopen();
        // The key is a fixed prefix with the id appended unchanged, so "7" gives "chat-bg-info7".
        // The prefix is what the backgrounds have in common, even when an id contains a slash.
        QCOMPARE(CredentialStore::chatBackgroundKey(QStringLiteral("7")),
            QStringLiteral("chat-bg-info7"));
        vt::test::await(s.saveChatBackground(QStringLiteral("1"), QStringLiteral("/1.png")));
        vt::test::await(s.saveChatBackground(QStringLiteral("g/2"), QStringLiteral("/2.png")));
        vt::test::await(s.saveLanguage(QStringLiteral("en")));
        QCOMPARE(s.chatBackground(QStringLiteral("g/2")).filter, false);
        vt::test::await(s.clearChatBackgrounds());
        // Comparing the whole list shows both that each background is gone and that the language
        // entry was spared.
        QCOMPARE(reopen().keys(), QStringList { QStringLiteral("language") });
    }

    // Two engines starting together open the one store once.
    void concurrentOpenLoadsOnce()
    {
        auto vault = std::make_shared<SlowVault>();
        CredentialStore store({ m_ini, vault });
        auto first = store.open();
        // Called while the first open is still suspended in the vault's wait, so it has to join
        // that load and not start another.
        auto second = store.open();
        QVERIFY(!store.isOpen());
        // Awaited ahead of the first on purpose: once the second task finishes the store must be
        // open, so it may not return early just because an opening is under way.
        vt::test::await(std::move(second));
        QVERIFY(store.isOpen());
        vt::test::await(std::move(first));
        QCOMPARE(vault->loads, 1);
        QCOMPARE(store.authToken(), QStringLiteral("t"));
    }

    // A first load that fails fails everyone waiting on it instead of leaving them waiting,
    // keeps nothing half-read, and the next open loads again.
    void failedOpenFailsItsWaitersAndCanBeRetried()
    {
        // Puts a readable language in the file, so the empty read after the failed open shows that
        // plain values are withheld too, not just the secrets.
        vt::test::await(reopen().saveLanguage(QStringLiteral("fr")));
        auto vault = std::make_shared<SlowVault>();
        vault->failFirst = true;
        CredentialStore store({ m_ini, vault });
        auto first = store.open();
        auto second = store.open();
        // Both callers share the one load that throws, and each has to receive the exception from
        // its own task.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, vt::test::await(std::move(second)));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, vt::test::await(std::move(first)));
        QVERIFY(!store.isOpen());
        QCOMPARE(store.language(), std::nullopt);
        QCOMPARE(store.authToken(), std::nullopt);

        // The same store and vault are used again. The second load succeeds, which brings the
        // count to 2 and makes both the file's and the vault's values readable.
        vt::test::await(store.open());
        QVERIFY(store.isOpen());
        QCOMPARE(vault->loads, 2);
        QCOMPARE(store.language(), QStringLiteral("fr"));
        QCOMPARE(store.authToken(), QStringLiteral("t"));
    }

    void defaultVaultInTestModeIsSharedInMemory()
    {
        // No vault is given, so the store chooses its default. init() has switched on Qt's test
        // mode, under which that default must be available and shared between stores.
        auto s = std::make_unique<CredentialStore>(CredentialStore::Options { m_ini, {} });
        vt::test::await(s->open());
        QVERIFY(s->vaultAvailable());
        vt::test::await(s->saveAuthToken(QStringLiteral("shared")));
        s = std::make_unique<CredentialStore>(CredentialStore::Options { m_ini, {} });
        vt::test::await(s->open());
        QCOMPARE(s->authToken(), QStringLiteral("shared"));
        // Other stores in this process can see the token through the shared vault, and a new
        // temporary folder does not reset it, so it is removed here.
        vt::test::await(s->clearSession());
    }
};

// The moc output is included after the class because Q_OBJECT is used in a .cpp file. It supplies
// the slot table from which Qt Test finds the test functions.
VT_TEST_GUILESS_MAIN(TestCredentialStore)
#include "test_credential_store.moc"
