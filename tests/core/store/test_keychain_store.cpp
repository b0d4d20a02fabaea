/*
 * Runs CredentialStore on a KeychainVault against a live Secret Service or, when environment
 * variables say so, against a session whose vault cannot be used. The tests open their store
 * through reopen(), which destroys the current one and builds another on the same ini file and
 * service name, so what the new store returns must have come from disk or from the vault. Qt Test
 * runs the slots in declaration order and they share the keyring entries, so a slot starts with
 * whatever earlier ones left behind. init() picks the tests that suit the session, and
 * cleanupTestCase() empties the keyring again.
 */
#include "await.h"
#include "core/store/credential_store.h"
#include "core/store/keychain_vault.h"
#include "core/store/secret_service_probe.h"
#include "log_capture.h"
#include "test_main.h"
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <qt6keychain/keychain.h>

using vt::CredentialStore;
using vt::KeychainVault;

// Against the real Secret Service (gnome-keyring) that scripts/with-session-bus starts.
class TestKeychainStore : public QObject {
    Q_OBJECT

    QString m_ini;
    // Stays empty until initTestCase() gets past its skip and failure exits; cleanupTestCase()
    // reads that as nothing to clean.
    QString m_service;
    bool m_noService = false;
    QString m_prompting; // "locked" or "nokeyring" under with-prompting-keyring
    QTemporaryDir m_dir;

    std::unique_ptr<CredentialStore> m_store;

    // The returned reference is valid only until the next call, which destroys the store behind
    // it. The result of open() is not checked here, so a test that depends on the vault has to ask
    // vaultAvailable().
    CredentialStore& reopen()
    {
        // The old store goes first, so two stores are not alive on the same ini file and service
        // at once.
        m_store.reset();
        m_store = std::make_unique<CredentialStore>(
            CredentialStore::Options { m_ini, std::make_shared<KeychainVault>(m_service) });
        vt::test::await(m_store->open());
        return *m_store;
    }

    // Keys whose values belong in the vault and must not reach the ini file. The language setting
    // serves as the ordinary counterpart that does land there.
    const QStringList m_protected { QStringLiteral("authToken"), QStringLiteral("savedAccounts"),
        QStringLiteral("LoginAccount"), QStringLiteral("tunora.token") };

private Q_SLOTS:
    void initTestCase()
    {
        m_noService = qEnvironmentVariableIsSet("VT_TEST_NO_SECRET_SERVICE");
        m_prompting = qEnvironmentVariable("VT_TEST_PROMPTING_VAULT");
        if (!m_prompting.isEmpty()) {
            m_noService = true; // only the tests of an unusable vault run
        }
        if (!m_noService && qEnvironmentVariableIsEmpty("VANTORELL_INNER_BUS")) {
            // CI must never pass without having reached a vault.
            const QByteArray ci = qgetenv("CI").toLower();
            // CI unset, "0" or "False" (lowered to "false") falls through to the skip; another
            // value such as "true" makes the run fail.
            if (!ci.isEmpty() && ci != "false" && ci != "0") {
                QFAIL("no Secret Service to test against: run the keychain tests under "
                      "scripts/with-session-bus (it starts an unlocked gnome-keyring)");
            }
            QSKIP("needs the Secret Service of scripts/with-session-bus (in CI this fails)");
        }
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        m_ini = m_dir.filePath(QStringLiteral("prefs.ini"));
        // Own service name per run, so parallel test programs never share entries.
        m_service = QStringLiteral("Vantorell-test-%1").arg(QCoreApplication::applicationPid());
    }

    // Runs before each test function, and a skip here skips that function. The choice rests on the
    // name alone: a new test for an unusable vault needs one of the two prefixes, otherwise it is
    // skipped in just the sessions it was written for.
    void init()
    {
        const QByteArray name(QTest::currentTestFunction());
        const bool needsUnusableVault
            = name.startsWith("noSecretService") || name.startsWith("promptingVault");
        if (m_noService && !needsUnusableVault) {
            QSKIP("runs with a usable Secret Service");
        }
    }

    // Run with a session bus address that leads nowhere: QtKeychain cannot reach any vault.
    void noSecretServiceKeepsSecretsInMemory()
    {
        if (!m_noService) {
            QSKIP("runs only without a Secret Service");
        }
        auto& s = reopen();
        QVERIFY(!s.vaultAvailable());
        for (const QString& key : m_protected) {
            QVERIFY(vt::test::await(s.setString(key, QStringLiteral("SECRET-") + key)));
            QCOMPARE(s.getString(key), QStringLiteral("SECRET-") + key);
        }
        // An unprotected value makes the store write the ini file, which the next check needs to
        // open and search.
        QVERIFY(vt::test::await(s.saveLanguage(QStringLiteral("en"))));
        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        QVERIFY(!ini.readAll().contains("SECRET"));
        auto& again = reopen();
        // The secrets lived in the memory of the store that reopen() just destroyed, so the
        // session is gone, while the language comes back from the ini file.
        QVERIFY(!again.hasSession());
        QCOMPARE(again.language(), QStringLiteral("en"));
    }

    // A locked keyring, or a Secret Service without one, would show a prompt that nobody
    // answers here: the store sees it at once, keeps secrets in memory and says so once.
    void promptingVaultFallsBackAtOnce()
    {
        if (m_prompting.isEmpty()) {
            QSKIP("runs only under tests/core/store/with-prompting-keyring");
        }
        // Set up before reopen(), because the message under test is logged while the store opens.
        vt::test::LogCapture log;
        QElapsedTimer clock;
        clock.start();
        auto& s = reopen();
        // The clock keeps running until the check after setString(), so opening and writing
        // together must stay under five seconds.
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!s.vaultAvailable());
        QCOMPARE(log.count(QStringLiteral("[存储] 未找到可用的凭据库")), 1);
        // With the count above, this proves that the notice is the only line logged during
        // opening, not merely that it appears once.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY(
            vt::test::await(s.setString(QStringLiteral("authToken"), QStringLiteral("SECRET-t"))));
        QCOMPARE(s.getString(QStringLiteral("authToken")), QStringLiteral("SECRET-t"));
        QVERIFY(clock.elapsed() < 5000);
        QFile ini(m_ini);
        // Nothing unprotected is saved in this test, so the ini file may not exist; that also
        // counts as holding no secret.
        QVERIFY(!ini.open(QIODevice::ReadOnly) || !ini.readAll().contains("SECRET"));
    }

    // Qt Test calls this even when initTestCase() skipped or failed, hence the early return.
    // Otherwise it removes the protected entries, which would outlive the process in the keyring
    // under a service name no later run looks for.
    void cleanupTestCase()
    {
        if (m_service.isEmpty() || m_noService) {
            return;
        }
        auto& s = reopen();
        for (const QString& key : m_protected) {
            vt::test::await(s.remove(key));
        }
        m_store.reset();
    }

    void protectedKeysSurviveRestartOnlyInTheVault()
    {
        auto& s = reopen();
        QVERIFY2(s.vaultAvailable(), "the session's gnome-keyring is not reachable or locked");
        for (const QString& key : m_protected) {
            // Each value carries the marker and its key, for instance {"v":"SECRET-authToken"}, so
            // one search of the ini for SECRET covers all the keys.
            QVERIFY(vt::test::await(
                s.setString(key, QStringLiteral("{\"v\":\"SECRET-%1\"}").arg(key))));
        }
        QVERIFY(vt::test::await(s.saveLanguage(QStringLiteral("en"))));

        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray bytes = ini.readAll();
        // Shows that the file really has content; without it the negative checks below would also
        // pass on an empty file.
        QVERIFY(bytes.contains("language"));
        QVERIFY(!bytes.contains("SECRET"));
        for (const QString& key : m_protected) {
            // Even the name of a protected key must stay out of the ini file, not just its value.
            QVERIFY2(!bytes.contains(key.toUtf8()), qPrintable(key));
        }

        auto& again = reopen();
        QVERIFY(again.vaultAvailable());
        for (const QString& key : m_protected) {
            QCOMPARE(again.getJson(key),
                QJsonObject({ { QStringLiteral("v"), QStringLiteral("SECRET-") + key } }));
        }
        QVERIFY(again.hasSession());
    }

    void unawaitedWritesLandInOrder()
    {
        auto& s = reopen();
        // Not awaited: reads see the newest value at once, the vault ends with the last one.
        (void)s.saveAuthToken(QStringLiteral("first"));
        (void)s.saveAuthToken(QStringLiteral("second"));
        QCOMPARE(s.authToken(), QStringLiteral("second"));
        // Waiting for the third write is enough because writes land in order: once it is done,
        // neither earlier one can still overwrite it.
        QVERIFY(vt::test::await(s.saveAuthToken(QStringLiteral("third"))));
        QCOMPARE(reopen().authToken(), QStringLiteral("third"));
    }

    // The store reads the vault over the bus itself: what QtKeychain stored as binary
    // (base64) or as text with any characters reads back as written, and another service's
    // entry under the same key stays apart.
    void entriesOfEitherEncodingReadBack()
    {
        const QString text = QStringLiteral("{\"name\":\"张三 ✓\"}");
        auto& s = reopen();
        // Earlier tests left values under both keys. Without these removals authToken would still
        // read "third" and the check for no value at the end would fail.
        QVERIFY(vt::test::await(s.remove(QStringLiteral("LoginAccount"))));
        QVERIFY(vt::test::await(s.remove(QStringLiteral("authToken"))));
        QVERIFY(vt::test::await(s.setString(QStringLiteral("savedAccounts"), text)));
        // Writes through QtKeychain directly, past the open store, so only a store opened later is
        // sure to show the value. The job lives on the stack, so auto-delete must be off or
        // QtKeychain would delete it a second time. The spy is connected before start() so that it
        // sees the finished signal; a timeout counts as failure.
        const auto write = [](const QString& service, const QString& key, const QByteArray& data) {
            QKeychain::WritePasswordJob job(service);
            job.setAutoDelete(false);
            job.setKey(key);
            job.setBinaryData(data);
            QSignalSpy done(&job, &QKeychain::Job::finished);
            job.start();
            return done.wait(10000) && job.error() == QKeychain::NoError;
        };
        QVERIFY(write(m_service, QStringLiteral("LoginAccount"), text.toUtf8()));
        const QString other = m_service + QStringLiteral("-other");
        QVERIFY(write(other, QStringLiteral("authToken"), "other"));

        auto& again = reopen();
        QCOMPARE(again.getString(QStringLiteral("LoginAccount")), text);
        QCOMPARE(again.getString(QStringLiteral("savedAccounts")), text);
        // Under this service authToken was removed, so a value here could only have leaked from
        // the "-other" entry.
        QCOMPARE(again.getString(QStringLiteral("authToken")), std::nullopt);

        // cleanupTestCase() covers m_service only, so the entry of the second service has to be
        // deleted here.
        QKeychain::DeletePasswordJob clear(other);
        clear.setAutoDelete(false);
        clear.setKey(QStringLiteral("authToken"));
        QSignalSpy cleared(&clear, &QKeychain::Job::finished);
        clear.start();
        QVERIFY(cleared.wait(10000));
    }

    // A write over the bus: QtKeychain reads it back, the entry QtKeychain wrote before
    // is replaced rather than kept beside it, and QtKeychain's remove finds it.
    void busWritesAreQtKeychainsEntries()
    {
        const QString key = QStringLiteral("authToken");
        // Takes the base class pointer so that write and read jobs share one path. The jobs are
        // locals of the test, which is why auto-delete is switched off.
        const auto job = [&](QKeychain::Job* j) {
            j->setAutoDelete(false);
            j->setKey(key);
            QSignalSpy done(j, &QKeychain::Job::finished);
            j->start();
            return done.wait(10000) && j->error() == QKeychain::NoError;
        };
        QKeychain::WritePasswordJob old(m_service);
        old.setTextData(QStringLiteral("old"));
        QVERIFY(job(&old));

        auto& s = reopen();
        // Confirms that the old entry is in place and readable, so the single search result
        // further down means replacement.
        QCOMPARE(s.authToken(), QStringLiteral("old"));
        const QString text = QStringLiteral("新 token ✓");
        // The bus write itself succeeds (QtKeychain's route would hide a failure).
        QVERIFY(vt::test::await(
            vt::writeSecretService(QDBusConnection::sessionBus(), m_service, key, text)));
        QKeychain::ReadPasswordJob read(m_service);
        QVERIFY(job(&read));
        QCOMPARE(read.textData(), text);

        QDBusMessage search = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("SearchItems"));
        // The map type must be registered before the call is marshalled, or QtDBus cannot send the
        // attributes.
        qDBusRegisterMetaType<QMap<QString, QString>>();
        search << QVariant::fromValue(QMap<QString, QString> {
            { QStringLiteral("user"), key }, { QStringLiteral("server"), m_service } });
        const QDBusMessage found = QDBusConnection::sessionBus().call(search);
        QCOMPARE(found.type(), QDBusMessage::ReplyMessage);
        // SearchItems answers with unlocked items first and locked ones second. Exactly one
        // unlocked item means the bus write reused the entry; a write with differing attributes
        // would leave two.
        QCOMPARE(qdbus_cast<QList<QDBusObjectPath>>(found.arguments().first()).size(), 1);
        auto& again = reopen(); // the store `s` named is gone
        QCOMPARE(again.authToken(), text);

        QVERIFY(vt::test::await(again.remove(key)));
        QCOMPARE(reopen().authToken(), std::nullopt);
    }

    // Writes (over the bus) and removes (through QtKeychain) made without waiting land in
    // the order they were made.
    void unawaitedRemovesAndWritesLandInOrder()
    {
        auto& s = reopen();
        QVERIFY(vt::test::await(s.saveAuthToken(QStringLiteral("before"))));
        (void)s.remove(QStringLiteral("authToken"));
        (void)s.saveAuthToken(QStringLiteral("after"));
        (void)s.remove(QStringLiteral("tunora.token"));
        // Only this last operation is awaited. If order were lost, a late remove could erase
        // "after" or "t" and the reopened store would find no value.
        QVERIFY(vt::test::await(s.setString(QStringLiteral("tunora.token"), QStringLiteral("t"))));
        auto& again = reopen();
        QCOMPARE(again.authToken(), QStringLiteral("after"));
        QCOMPARE(again.getString(QStringLiteral("tunora.token")), QStringLiteral("t"));
    }

    void removedKeysStayRemoved()
    {
        auto& s = reopen();
        vt::test::await(s.saveAuthToken(QStringLiteral("t")));
        vt::test::await(s.clearSession());
        QVERIFY(vt::test::await(s.remove(QStringLiteral("tunora.token"))));
        auto& again = reopen();
        QCOMPARE(again.authToken(), std::nullopt);
        QCOMPARE(again.getString(QStringLiteral("tunora.token")), std::nullopt);
        // clearSession() must leave the saved accounts alone. The value comes from
        // entriesOfEitherEncodingReadBack(), so this slot has to run after it.
        QVERIFY(again.getString(QStringLiteral("savedAccounts")).has_value());
    }
};

VT_TEST_GUILESS_MAIN(TestKeychainStore)
#include "test_keychain_store.moc"
