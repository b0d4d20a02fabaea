#include "await.h"
#include "log_capture.h"
#include "screen_window.h"
#include "scripted_chooser.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "data/api/auth_api.h"
#include "data/db/conversation_dao.h"
#include "data/repo/account_forms.h"
#include "data/repo/profile_repository.h"
#include "data/store/saved_accounts_store.h"
#include "domain/session/session_service.h"
#include "features/mine/account_change_controller.h"
#include "features/mine/accounts_controller.h"
#include "features/mine/password_change_controller.h"
#include "features/mine/profile_controller.h"
#include "features/mine/secure_controller.h"
#include "waits.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// Types ASCII text into the window's focused item, one key at a time.
void keyClicks(QWindow* window, const QString& text)
{
    const QByteArray latin = text.toLatin1();
    for (const char c : latin) {
        QTest::keyClick(window, c);
    }
}

// True when a text item under `item` reads `text`.
bool hasText(QQuickItem* item, const QString& text)
{
    if (!item) {
        return false;
    }
    const QList<QQuickItem*> under = item->findChildren<QQuickItem*>();
    return std::any_of(under.begin(), under.end(),
        [&](QQuickItem* child) { return child->property("text").toString() == text; });
}

const QString kSendCode = QStringLiteral("/common/pub/sendCode");
const QString kEditPassword = QStringLiteral("/enterprise/im/editPassword");
const QString kEditAccount = QStringLiteral("/enterprise/im/editAccount");
const QString kDeleteAccount = QStringLiteral("/enterprise/im/deleteAccount");
const QString kUpdateUser = QStringLiteral("/enterprise/im/updateUserInfo");
const QString kUploadAvatar = QStringLiteral("/common/upload/uploadAvatar");

} // namespace

// The account pages through the engine as the app composes it, against the demo backend's
// real state: the forms' rules and bodies, the code countdown on the injected clock, the
// password and account change, the profile and avatar, the security page and the
// cancellation, clicked through on the real window where a screen flow is concerned.
class TestAccount : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;
    ScriptedChooser* chooser = nullptr;
    QTemporaryDir files;
    int relogins = 0;

    void makeFixture(std::optional<qint64> isAuth = std::nullopt)
    {
        f = std::make_unique<ComposedFixture>([this](ComposedFixture& c) {
            chooser = &c.container->override<FileChooser, ScriptedChooser>(
                std::make_unique<ScriptedChooser>());
        });
        relogins = 0;
        QObject::connect(&f->container->get<NoticeBus>(), &NoticeBus::noticePosted,
            &f->container->get<NoticeBus>(), [this](const AppNotice& n) {
                if (std::holds_alternative<ReloginNotice>(n)) {
                    ++relogins;
                }
            });
        f->start();
        if (isAuth) {
            setAuth(*isAuth);
        }
    }
    // The signed-in user as verified (non-zero) or not, here and on the server.
    void setAuth(qint64 isAuth)
    {
        QJsonObject json = f->session().state().user->toJson();
        json.insert(u"is_auth"_qs, isAuth);
        f->session().applyLogin(UserInfo::fromJson(json));
        f->demo.store().user(alice)->isAuth = int(isAuth);
    }
    void layout(bool wide)
    {
        f->container->get<DesktopFlags>().setFeatures(wide);
        f->container->get<DesktopFlags>().setShell(wide);
    }
    [[nodiscard]] QString lastToast() const
    {
        return f->toasts.isEmpty() ? QString() : f->toasts.constLast();
    }
    QString picture(const QString& name)
    {
        const QString path = files.filePath(name);
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        const bool saved = image.save(path, "PNG");
        return saved ? path : QString();
    }

    QObject* openedPopup()
    {
        Dialogs& dialogs = f->container->get<Dialogs>();
        QObject* popup = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    popup = dialogs.currentPopup();
                    return popup && popup->property("opened").toBool();
                },
                5000)) {
            return nullptr;
        }
        return popup;
    }
    // Clicks action `index` of the dialog on screen (0 cancel, 1 confirm).
    void answerDialog(ScreenWindow& w, int index)
    {
        QVERIFY(openedPopup());
        click(w.find(u"zavixDialogAction"_qs + QString::number(index)));
        QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
    }
    QQuickItem* waitFor(ScreenWindow& w, const QString& name)
    {
        QQuickItem* item = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (item = w.find(name)) != nullptr && w.settled(); }, 5000);
        return item;
    }
    // Clicks a field and types into it.
    void type(QQuickItem* field, const QString& text)
    {
        QVERIFY(field);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        keyClicks(field->window(), text);
    }

    // `user` remembered on this device with its token.
    void remember(const UserInfo& user, const QString& token, qint64 usedAt)
    {
        SavedAccount account;
        account.user = user;
        account.authToken = token;
        account.usedAt = usedAt;
        QVERIFY(await(f->container->get<SavedAccountsStore>().upsert(account)));
    }
    // Alice (signed in) and Bob remembered on this device with their tokens.
    void rememberAliceAndBob()
    {
        remember(*f->session().state().user, u"demo-token-alice"_qs, 2000);
        remember(UserInfo::fromJson(f->demo.store().userInfoJson(*f->demo.store().user(bob))),
            u"demo-token-bob"_qs, 1000);
    }
    void setRememberedSignIn(const QString& account, const QString& password)
    {
        std::optional<QJsonObject> entry = QJsonObject { { u"account"_qs, account },
            { u"password"_qs, password }, { u"code"_qs, QString() }, { u"rememberMe"_qs, true } };
        QVERIFY(await(
            f->container->get<CredentialStore>().setJson(u"LoginAccount"_qs, std::move(entry))));
    }
    // The server answers the next request to `path` with `message` after a while, long
    // enough to switch accounts meanwhile.
    void holdNextReply(const QString& path, const QString& message)
    {
        ScriptedReply held = ScriptedReply::envelope(0, {}, message);
        held.delayMs = 3000;
        f->demo.loopback().queueReply(path, held);
    }

private Q_SLOTS:
    void init() { QVERIFY(files.isValid()); }
    void cleanup()
    {
        f.reset();
        chooser = nullptr;
    }

    // The profile form's rules, first failing rule wins; what passes is sent trimmed through
    // the profile page's save, and what fails sends nothing.
    void profileRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("sentName");
        QTest::addColumn<QString>("sentEmail");
        QTest::newRow("only spaces") << "   "
                                     << ""
                                     << "user.inputNickname"
                                     << ""
                                     << "";
        QTest::newRow("no dot after @") << "Xiaoyu"
                                        << "yu.chen@mail"
                                        << "common.correctEmail"
                                        << ""
                                        << "";
        QTest::newRow("blank inside") << "Xiaoyu"
                                      << "yu chen@mail.cn"
                                      << "common.correctEmail"
                                      << ""
                                      << "";
        QTest::newRow("two @") << "Xiaoyu"
                               << "a@b@c.cn"
                               << "common.correctEmail"
                               << ""
                               << "";
        QTest::newRow("empty e-mail") << "Xiaoyu"
                                      << ""
                                      << ""
                                      << "Xiaoyu"
                                      << "";
        QTest::newRow("trimmed") << "  Xiaoyu "
                                 << "  yu@mail.cn "
                                 << ""
                                 << "Xiaoyu"
                                 << "yu@mail.cn";
    }
    void profileRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, errorKey);
        QFETCH(QString, sentName);
        QFETCH(QString, sentEmail);
        const ProfileForm form { name, email, 1, u"hi"_qs };
        QCOMPARE(form.validationErrorKey().value_or(QString()), errorKey);

        makeFixture();
        auto* page = f->open<ProfileController>(u"/mine/profile"_qs);
        QVERIFY(page);
        page->setRealName(name);
        page->setEmail(email);
        await(page->saveNow());
        if (!errorKey.isEmpty()) {
            QTRY_COMPARE(lastToast(), f->tr(errorKey));
            QCOMPARE(f->requests(kUpdateUser), 0);
            return;
        }
        QCOMPARE(f->requests(kUpdateUser), 1);
        const QJsonObject body = f->lastBody(kUpdateUser);
        QCOMPARE(body.value(u"realname"_qs).toString(), sentName);
        QCOMPARE(body.value(u"email"_qs).toString(), sentEmail);
        QVERIFY(body.value(u"sex"_qs).isDouble());
        QTRY_COMPARE(lastToast(), f->tr("common.saveOk"));
        QCOMPARE(f->demo.store().user(alice)->realname, sentName);
    }

    // Saving lays the form over the session's user: the display name the server sent stays,
    // an unknown gender is sent back unchanged, and the saved user is persisted.
    void profileSaveKeepsWhatItDoesNotEdit()
    {
        makeFixture();
        QJsonObject json = f->session().state().user->toJson();
        json.insert(u"displayName"_qs, u"晓雨"_qs);
        json.insert(u"realname"_qs, QString());
        json.insert(u"sex"_qs, 2);
        f->session().applyLogin(UserInfo::fromJson(json));
        auto* page = f->open<ProfileController>(u"/mine/profile"_qs);
        // An empty realname: the form starts from the display name.
        QCOMPARE(page->realName(), u"晓雨"_qs);
        QCOMPARE(page->sex(), 2);
        page->setRealName(u"陈晓雨"_qs);
        await(page->saveNow());
        QCOMPARE(f->lastBody(kUpdateUser).value(u"sex"_qs).toInt(), 2);
        const UserInfo saved = *f->session().state().user;
        QCOMPARE(saved.displayName, u"晓雨"_qs);
        QCOMPARE(saved.realname, u"陈晓雨"_qs);
        QCOMPARE(saved.sex, 2);
        QCOMPARE(f->container->get<CredentialStore>().userInfo()->value(u"realname"_qs).toString(),
            u"陈晓雨"_qs);
        // The server's name for alice is what bob's lists show after a sync.
        QCOMPARE(f->demo.store().displayName(alice), u"陈晓雨"_qs);

        // The read-only name of a server that fixes real names: the save still sends the
        // name the form was made with.
        GlobalConfig config = f->session().state().config;
        config.sysInfo.runMode = 1;
        config.sysInfo.diyName = 0;
        f->session().applyConfig(config);
        auto* fixed = f->open<ProfileController>(u"/mine/profile"_qs);
        QCOMPARE(fixed->nameMode(), ProfileController::ReadOnlyRealname);
        await(fixed->saveNow());
        QCOMPARE(f->lastBody(kUpdateUser).value(u"realname"_qs).toString(), u"陈晓雨"_qs);
        config.sysInfo.diyName = 1;
        f->session().applyConfig(config);
        QCOMPARE(fixed->nameMode(), ProfileController::EditableRealname);
    }

    // The avatar: uploaded with its real extension and shown at once without a second profile
    // post; a cancelled picker does nothing; a picker failure and a reply without an address
    // say so and keep the old avatar.
    void avatar()
    {
        makeFixture();
        auto* page = f->open<ProfileController>(u"/mine/profile"_qs);
        const QString before = page->avatar();

        chooser->files.clear();
        await(page->pickAvatarNow());
        negativeCheckPause(50); // proves a cancelled picker does nothing
        QVERIFY(f->toasts.isEmpty());
        QCOMPARE(f->requests(kUploadAvatar), 0);

        chooser->fail = true;
        await(page->pickAvatarNow());
        QTRY_COMPARE(f->toasts, QStringList { f->tr("common.pickFailed") });
        QVERIFY(f->toasts.constLast() != f->tr("common.notAuth"));
        chooser->fail = false;

        const QString jpeg = files.filePath(u"me.JPG"_qs);
        QVERIFY(QFile::copy(picture(u"me.png"_qs), jpeg));
        chooser->files = { QUrl::fromLocalFile(jpeg) };
        f->toasts.clear();
        await(page->pickAvatarNow());
        QCOMPARE(f->requests(kUploadAvatar), 1);
        const RecordedRequest upload = f->demo.loopback().requestsTo(kUploadAvatar).constLast();
        QCOMPARE(QString::fromUtf8(upload.part(u"ext"_qs).data), u"jpg"_qs);
        QTRY_COMPARE(f->toasts, QStringList { f->tr("common.uploading") });
        const QString url = f->demo.store().user(alice)->avatar;
        QVERIFY(!url.isEmpty() && url != before);
        QCOMPARE(page->avatar(), url);
        QCOMPARE(f->session().state().user->avatar, url);
        QCOMPARE(f->requests(kUpdateUser), 0);
        QVERIFY(!page->uploading());

        f->demo.loopback().setReply(kUploadAvatar,
            ScriptedReply::envelope(0, QJsonObject { { u"url"_qs, QJsonValue::Null } }));
        f->toasts.clear();
        await(page->pickAvatarNow());
        QTRY_COMPARE(
            f->toasts, (QStringList { f->tr("common.uploading"), f->tr("network.error") }));
        QCOMPARE(f->session().state().user->avatar, url);
    }

    // What an upload reply names as the avatar.
    void avatarUrlOfReplies_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("url");
        QTest::newRow("text") << QByteArray("\"https://x/a.png\"") << "https://x/a.png";
        QTest::newRow("null url, avatar text")
            << QByteArray("{\"url\":null,\"avatar\":\"https://x/b.png\"}") << "https://x/b.png";
        QTest::newRow("empty url is taken")
            << QByteArray("{\"url\":\"\",\"avatar\":\"https://x/b.png\"}") << "";
        QTest::newRow("number path") << QByteArray("{\"path\":42}") << "42";
        QTest::newRow("number") << QByteArray("7") << "";
        QTest::newRow("list") << QByteArray("[\"https://x/a.png\"]") << "";
    }
    void avatarUrlOfReplies()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, url);
        const QJsonValue value = QJsonDocument::fromJson("[" + data + "]").array().first();
        QCOMPARE(avatarUrlOf(value), url);
    }

    // The new password's length as typed (5 and 17 refused, 6, 16 and six spaces taken) and
    // the repeat compared exactly.
    void passwordRules_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("taken");
        QTest::newRow("5") << "abcde" << false;
        QTest::newRow("6") << "abcdef" << true;
        QTest::newRow("16") << "abcdefghijklmnop" << true;
        QTest::newRow("17") << "abcdefghijklmnopq" << false;
        QTest::newRow("six spaces") << "      " << true;
        QTest::newRow("5 plus a space") << "abcde " << true;
    }
    void passwordRules()
    {
        QFETCH(QString, password);
        QFETCH(bool, taken);
        makeFixture();
        auto* page = f->open<PasswordChangeController>(u"/mine/secure/password"_qs);
        QVERIFY(!page->verified());
        QVERIFY(!page->canGoOn());
        page->setOriginalPassword(u" "_qs); // spaces count as filled
        QVERIFY(page->canGoOn());
        page->next();
        QCOMPARE(page->step(), 1);
        page->setPassword(password);
        page->next();
        QCOMPARE(page->step(), taken ? 2 : 1);
        if (!taken) {
            QTRY_COMPARE(lastToast(), f->tr("user.passLimit"));
            return;
        }
        page->setRepass(password + u' ');
        page->next();
        QCOMPARE(page->step(), 2);
        QTRY_COMPARE(lastToast(), f->tr("user.samePass"));
        QCOMPARE(f->requests(kEditPassword), 0);
    }

    // A user who is not verified: the current password, no send control, an empty "code";
    // going back and changing the new password compares the repeat with the new one. The
    // user stays signed in and signs in again with the new password.
    void passwordByOldPassword()
    {
        makeFixture();
        f->router().push(u"/mine/secure"_qs);
        auto* page = f->open<PasswordChangeController>(u"/mine/secure/password"_qs);
        page->setOriginalPassword(u"alice-demo-1"_qs);
        page->next();
        page->setPassword(u"first-pass"_qs);
        page->next();
        page->setRepass(u"second-pass"_qs);
        page->back();
        QCOMPARE(page->step(), 1);
        page->setPassword(u"second-pass"_qs);
        page->next();
        QCOMPARE(page->repass(), u"second-pass"_qs);
        page->next();
        QTRY_COMPARE(f->requests(kEditPassword), 1);
        const QJsonObject body = f->lastBody(kEditPassword);
        QCOMPARE(body.value(u"code"_qs).toString(), QString());
        QCOMPARE(body.value(u"originalPassword"_qs).toString(), u"alice-demo-1"_qs);
        QCOMPARE(body.value(u"password"_qs).toString(), u"second-pass"_qs);
        QTRY_COMPARE(f->top(), u"/mine/secure"_qs);
        QTRY_COMPARE(lastToast(), u"密码已修改"_qs);
        QVERIFY(f->session().signedIn());
        AuthApi::LoginRequest login;
        login.account = u"alice"_qs;
        login.password = u"second-pass"_qs;
        login.keepCurrentSession = true;
        const QJsonObject signedIn = await(f->container->get<AuthApi>().login(login));
        QVERIFY(!signedIn.value(u"authToken"_qs).toString().isEmpty());
    }

    // The sign-in form's remembered entry after a password change: the signed-in account's
    // remembered password becomes the new one (which signs in), while another account's entry,
    // an entry without a password and a refused change leave it as it was.
    void rememberedSignInAfterPasswordChange_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("expected");
        QTest::newRow("this account")
            << u" alice"_qs << u"alice-demo-1"_qs << u"alice-demo-1"_qs << u"changed-pass"_qs;
        QTest::newRow("another account")
            << u"bob"_qs << u"bob-demo-1"_qs << u"alice-demo-1"_qs << u"bob-demo-1"_qs;
        QTest::newRow("code sign-in, no password")
            << u"alice"_qs << QString() << u"alice-demo-1"_qs << QString();
        QTest::newRow("refused change")
            << u"alice"_qs << u"alice-demo-1"_qs << u"wrong-one"_qs << u"alice-demo-1"_qs;
    }
    void rememberedSignInAfterPasswordChange()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, original);
        QFETCH(QString, expected);
        makeFixture();
        CredentialStore& prefs = f->container->get<CredentialStore>();
        const QString key = u"LoginAccount"_qs;
        std::optional<QJsonObject> entry = QJsonObject { { u"account"_qs, account },
            { u"password"_qs, password }, { u"code"_qs, QString() }, { u"rememberMe"_qs, true } };
        QVERIFY(await(prefs.setJson(key, std::move(entry))));
        f->router().push(u"/mine/secure"_qs);
        auto* page = f->open<PasswordChangeController>(u"/mine/secure/password"_qs);
        page->setOriginalPassword(original);
        page->next();
        page->setPassword(u"changed-pass"_qs);
        page->next();
        page->setRepass(u"changed-pass"_qs);
        await(page->submitNow());
        QCOMPARE(f->requests(kEditPassword), 1);
        const QJsonObject stored = prefs.getJson(key).value_or(QJsonObject {});
        QCOMPARE(stored.value(u"account"_qs).toString(), account);
        QCOMPARE(stored.value(u"password"_qs).toString(), expected);
        QVERIFY(stored.value(u"rememberMe"_qs).toBool());
        if (expected == u"changed-pass"_qs) {
            // What the sign-in page fills in from the entry signs in.
            AuthApi::LoginRequest login;
            login.account = account.trimmed();
            login.password = stored.value(u"password"_qs).toString();
            login.keepCurrentSession = true;
            const QJsonObject signedIn = await(f->container->get<AuthApi>().login(login));
            QVERIFY(!signedIn.value(u"authToken"_qs).toString().isEmpty());
        }
    }

    // A password change answered after the user switched to Bob: only the entry naming Alice,
    // who changed it, takes the new password; Bob's keeps his, and both keep their tokens.
    void passwordChangeAnsweredAfterSwitch_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        QTest::newRow("entry names alice")
            << u"alice"_qs << u"alice-demo-1"_qs << u"changed-pass"_qs;
        QTest::newRow("entry names bob") << u"bob"_qs << u"bob-demo-2"_qs << u"bob-demo-2"_qs;
    }
    void passwordChangeAnsweredAfterSwitch()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        makeFixture();
        rememberAliceAndBob();
        setRememberedSignIn(account, password);
        holdNextReply(kEditPassword, u"密码已修改"_qs);
        auto* page = f->open<PasswordChangeController>(u"/mine/secure/password"_qs);
        page->setOriginalPassword(u"alice-demo-1"_qs);
        page->next();
        page->setPassword(u"changed-pass"_qs);
        page->next();
        page->setRepass(u"changed-pass"_qs);
        page->next();
        QTRY_COMPARE(f->requests(kEditPassword), 1);

        QCOMPARE(await(f->container->get<SessionService>().switchAccount(bob)),
            AccountSwitchResult::switched);
        QVERIFY2(!f->toasts.contains(u"密码已修改"_qs), "the reply came before the switch");
        QTRY_VERIFY_WITH_TIMEOUT(f->toasts.contains(u"密码已修改"_qs), 10000);

        const QJsonObject stored = f->container->get<CredentialStore>()
                                       .getJson(u"LoginAccount"_qs)
                                       .value_or(QJsonObject {});
        QCOMPARE(stored.value(u"account"_qs).toString(), account);
        QCOMPARE(stored.value(u"password"_qs).toString(), expected);
        QCOMPARE(f->session().userId(), bob);
        SavedAccountsStore& saved = f->container->get<SavedAccountsStore>();
        QCOMPARE(saved.byId(alice)->authToken, u"demo-token-alice"_qs);
        QCOMPARE(saved.byId(bob)->authToken, u"demo-token-bob"_qs);
    }

    // A verified user proves it with a code: "type" 3 as an integer to the own account, the
    // control at 60 s at once and not tappable until the countdown is over, whatever the
    // step; a failed request re-enables it at once. The change goes with the code alone.
    void passwordByCodeAndCountdown()
    {
        makeFixture(1);
        auto* page = f->open<PasswordChangeController>(u"/mine/secure/password"_qs);
        QVERIFY(page->verified());
        CodeCountdown* countdown = page->countdown();

        f->demo.loopback().queueReply(kSendCode, ScriptedReply::envelope(400, {}, u"太频繁了"_qs));
        await(page->sendCodeNow());
        QTRY_COMPARE(lastToast(), u"太频繁了"_qs);
        QCOMPARE(countdown->seconds(), 0);
        QVERIFY(page->canSendCode());

        await(page->sendCodeNow());
        QCOMPARE(f->requests(kSendCode), 2);
        const RecordedRequest sent = f->demo.loopback().requestsTo(kSendCode).constLast();
        QVERIFY(sent.body.contains("\"type\":3"));
        QCOMPARE(sent.json().value(u"account"_qs).toString(), u"alice"_qs);
        QCOMPARE(countdown->seconds(), 60);
        QVERIFY(!page->canSendCode());
        await(page->sendCodeNow());
        QCOMPARE(f->requests(kSendCode), 2);

        f->clock->advance(1000);
        QCOMPARE(countdown->seconds(), 59);
        page->setCode(u" "_qs);
        QVERIFY(!page->canGoOn()); // a code of spaces is not filled
        page->setCode(f->demo.issuedCode(u"alice"_qs));
        page->next();
        QCOMPARE(page->step(), 1);
        f->clock->advance(30'000);
        page->back();
        QCOMPARE(countdown->seconds(), 29);
        f->clock->advance(28'000);
        QCOMPARE(countdown->seconds(), 1);
        QVERIFY(!page->canSendCode());
        f->clock->advance(1000);
        QCOMPARE(countdown->seconds(), 0);
        QVERIFY(page->canSendCode());
        f->clock->advance(5000);
        QCOMPARE(countdown->seconds(), 0);

        page->next();
        page->setPassword(u"by-code-1"_qs);
        page->next();
        page->setRepass(u"by-code-1"_qs);
        QCOMPARE(page->step(), 2);
        page->next();
        QTRY_COMPARE(f->requests(kEditPassword), 1);
        QCOMPARE(f->lastBody(kEditPassword).value(u"originalPassword"_qs).toString(), QString());
        QCOMPARE(f->lastBody(kEditPassword).value(u"code"_qs).toString(),
            f->lastBody(kEditPassword).value(u"code"_qs).toString().trimmed());
        QTRY_COMPARE(f->demo.store().user(alice)->password, u"by-code-1"_qs);
    }

    // The account change of a verified user: a phone number is refused, an address with
    // spaces passes and is sent trimmed, the countdown of the new account's code holds the
    // current account's control, and the success toast is the page's own.
    void accountChangeVerified()
    {
        makeFixture(1);
        auto* page = f->open<AccountChangeController>(u"/mine/secure/account"_qs);
        QCOMPARE(page->lastStep(), 2);
        page->setAccount(u"13800000001"_qs);
        page->next();
        QCOMPARE(page->step(), 0);
        QTRY_COMPARE(lastToast(), f->tr("common.correctEmail"));
        page->setAccount(u"  chen@mail.cn "_qs);
        page->next();
        QCOMPARE(page->step(), 1);
        page->next();
        QTRY_COMPARE(lastToast(), f->tr("user.inputNaCode"));
        await(page->sendCodeNow());
        const RecordedRequest first = f->demo.loopback().requestsTo(kSendCode).constLast();
        QVERIFY(first.body.contains("\"type\":4"));
        QCOMPARE(first.json().value(u"account"_qs).toString(), u"chen@mail.cn"_qs);
        page->setNewCode(f->demo.issuedCode(u"chen@mail.cn"_qs));
        page->next();
        QCOMPARE(page->step(), 2);
        // The countdown of step 1 holds the control here too.
        QVERIFY(!page->canSendCode());
        await(page->sendCodeNow());
        QCOMPARE(f->requests(kSendCode), 1);
        f->clock->advance(60'000);
        await(page->sendCodeNow());
        QCOMPARE(f->requests(kSendCode), 2);
        QCOMPARE(f->lastBody(kSendCode).value(u"account"_qs).toString(), u"alice"_qs);
        page->setCode(f->demo.issuedCode(u"alice"_qs));
        page->next();
        QTRY_COMPARE(f->requests(kEditAccount), 1);
        QCOMPARE(f->lastBody(kEditAccount).value(u"account"_qs).toString(), u"chen@mail.cn"_qs);
        QTRY_COMPARE(lastToast(), f->tr("user.editOkRelogin"));
        QCOMPARE(f->demo.store().user(alice)->account, u"chen@mail.cn"_qs);
        // The session's user keeps the old account until it is loaded again.
        QCOMPARE(f->session().state().user->account, u"alice"_qs);
    }

    // A user who is not verified binds an address in two steps and sends an empty "code".
    void accountChangeNotVerified()
    {
        makeFixture(0);
        auto* page = f->open<AccountChangeController>(u"/mine/secure/account"_qs);
        QCOMPARE(page->lastStep(), 1);
        page->setAccount(u"chen@mail.cn"_qs);
        page->next();
        await(page->sendCodeNow());
        page->setNewCode(f->demo.issuedCode(u"chen@mail.cn"_qs));
        page->next();
        QTRY_COMPARE(f->requests(kEditAccount), 1);
        QCOMPARE(f->lastBody(kEditAccount).value(u"code"_qs).toString(), QString());
        QTRY_COMPARE(f->demo.store().user(alice)->isAuth, 1);
    }

    // A reply that says the session is gone asks for a new sign-in exactly once, whether the
    // call shows its failures itself (the profile save) or leaves them to the page.
    void sessionExpiredOnce_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("profile save") << kUpdateUser;
        QTest::newRow("password code") << kSendCode;
        QTest::newRow("password change") << kEditPassword;
        QTest::newRow("account change") << kEditAccount;
    }
    void sessionExpiredOnce()
    {
        QFETCH(QString, path);
        makeFixture(1);
        f->demo.loopback().setReply(path, ScriptedReply::envelope(-1, {}, u"登录已过期"_qs));
        if (path == kUpdateUser) {
            await(f->open<ProfileController>(u"/mine/profile"_qs)->saveNow());
        } else if (path == kSendCode) {
            await(f->open<PasswordChangeController>(u"/mine/secure/password"_qs)->sendCodeNow());
        } else if (path == kEditPassword) {
            await(f->open<PasswordChangeController>(u"/mine/secure/password"_qs)->submitNow());
        } else {
            await(f->open<AccountChangeController>(u"/mine/secure/account"_qs)->submitNow());
        }
        QTRY_COMPARE(relogins, 1);
        negativeCheckPause(100); // proves one sign-out notice, not two
        QCOMPARE(relogins, 1);
        // The notice tells it; no toast repeats it.
        QCOMPARE(f->toasts.count(u"登录已过期"_qs), 0);
    }

    // The security page's rows by verification: without it the account row only hints and
    // the verify row opens the two-step account change; with any non-zero value two rows.
    void securePageRows()
    {
        makeFixture(0);
        layout(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/secure"_qs);
        QQuickItem* account = waitFor(w, u"secureAccount"_qs);
        QVERIFY(account);
        QCOMPARE(account->property("value").toString(), u"alice"_qs);
        QVERIFY(w.find(u"securePassword"_qs));
        QTRY_VERIFY(w.find(u"secureVerify"_qs));
        w.screenshot(u"secure-420"_qs);
        click(account);
        QTRY_COMPARE(lastToast(), f->tr("user.beforeAuth"));
        QCOMPARE(f->top(), u"/mine/secure"_qs);
        click(w.find(u"secureVerify"_qs));
        QTRY_COMPARE(f->top(), u"/mine/secure/account"_qs);
        QVERIFY(waitFor(w, u"stepButton"_qs));
        QVERIFY(f->router().pop());
        QTRY_VERIFY(w.settled());
        for (const qint64 isAuth : { 1, 2 }) {
            setAuth(isAuth);
            QTRY_VERIFY(!w.find(u"secureVerify"_qs));
            QVERIFY(w.find(u"secureAccount"_qs));
        }
        click(w.find(u"secureAccount"_qs));
        QTRY_COMPARE(f->top(), u"/mine/secure/account"_qs);
    }

    // The password change clicked through on the window: each step's field, the button that
    // follows it, the back button one step back, and home to the security page.
    void passwordPageClicked()
    {
        makeFixture();
        layout(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/secure"_qs);
        click(waitFor(w, u"securePassword"_qs));
        QTRY_COMPARE(f->top(), u"/mine/secure/password"_qs);
        QQuickItem* button = waitFor(w, u"stepButton"_qs);
        QVERIFY(button);
        QVERIFY(!button->isEnabled());
        QVERIFY(!w.find(u"stepSendCode"_qs));
        type(w.find(u"stepField_originalPassword"_qs), u"alice-demo-1"_qs);
        QTRY_VERIFY(button->isEnabled());
        w.screenshot(u"password-step0-420"_qs);
        click(button);
        QTRY_VERIFY(w.find(u"stepField_password"_qs));
        type(w.find(u"stepField_password"_qs), u"new-pass-1"_qs);
        // Back keeps what was typed.
        click(w.find(u"mineBack"_qs));
        QTRY_VERIFY(w.find(u"stepField_originalPassword"_qs));
        QCOMPARE(w.find(u"stepField_originalPassword"_qs)->property("text").toString(),
            u"alice-demo-1"_qs);
        click(button);
        QTRY_VERIFY(w.find(u"stepField_password"_qs));
        QCOMPARE(w.find(u"stepField_password"_qs)->property("text").toString(), u"new-pass-1"_qs);
        click(button);
        QTRY_VERIFY(w.find(u"stepField_repass"_qs));
        QCOMPARE(button->property("text").toString(), f->tr("common.done"));
        type(w.find(u"stepField_repass"_qs), u"new-pass-1"_qs);
        w.screenshot(u"password-step2-420"_qs);
        click(button);
        QTRY_COMPARE(f->top(), u"/mine/secure"_qs);
        QCOMPARE(f->demo.store().user(alice)->password, u"new-pass-1"_qs);
    }

    // The profile page clicked through: a new name and gender saved from the window, and the
    // me card that shows the new name.
    void profilePageClicked()
    {
        makeFixture();
        // As the server's sign-in reply has it: a display name that is the name itself.
        QJsonObject json = f->session().state().user->toJson();
        json.insert(u"displayName"_qs, u"陈晓雨"_qs);
        f->session().applyLogin(UserInfo::fromJson(json));
        layout(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        click(waitFor(w, u"tabButton_mine"_qs));
        QQuickItem* cardName = waitFor(w, u"mineName"_qs);
        QVERIFY(cardName);
        QCOMPARE(cardName->property("text").toString(), u"陈晓雨"_qs);
        f->router().push(u"/mine/profile"_qs);
        QQuickItem* name = waitFor(w, u"profileName"_qs);
        QVERIFY(name);
        QCOMPARE(w.find(u"profileAccount"_qs)->property("value").toString(), u"alice"_qs);
        w.screenshot(u"profile-420"_qs);
        QQuickItem* field = name->findChild<QQuickItem*>();
        QList<QQuickItem*> inputs;
        for (QQuickItem* item : name->findChildren<QQuickItem*>()) {
            if (QString::fromLatin1(item->metaObject()->className())
                    .startsWith(u"QQuickTextInput")) {
                inputs << item;
            }
        }
        QCOMPARE(inputs.size(), 1);
        field = inputs.first();
        QCOMPARE(field->property("text").toString(), u"陈晓雨"_qs);
        click(field);
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(&w.window, Qt::Key_End);
        keyClicks(&w.window, u"X"_qs);
        click(w.find(u"profileMan"_qs));
        click(w.find(u"profileSave"_qs));
        QTRY_COMPARE(lastToast(), f->tr("common.saveOk"));
        QCOMPARE(f->demo.store().user(alice)->realname, u"陈晓雨X"_qs);
        QCOMPARE(f->demo.store().user(alice)->sex, 1);
        QCOMPARE(f->top(), u"/mine/profile"_qs);
        // Back on the me tab the card shows the new name.
        f->router().pop();
        QTRY_VERIFY(w.settled() && w.find(u"mineName"_qs));
        QTRY_COMPARE(w.find(u"mineName"_qs)->property("text").toString(), u"陈晓雨X"_qs);
    }

    // Each account page in the desktop frame's pane on a wide window and alone on a narrow
    // one (the pictures for a look with VT_SCREENSHOT_DIR).
    void pagesAtBothWidths_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("profile") << "/mine/profile"
                                 << "profilePage";
        QTest::newRow("secure") << "/mine/secure"
                                << "securePage";
        QTest::newRow("password") << "/mine/secure/password"
                                  << "passwordChangePage";
        QTest::newRow("account") << "/mine/secure/account"
                                 << "accountChangePage";
        QTest::newRow("cancel") << "/mine/secure/cancel"
                                << "accountCancelPage";
    }
    void pagesAtBothWidths()
    {
        QFETCH(QString, route);
        QFETCH(QString, page);
        makeFixture(1);
        layout(true);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(1280));
        f->router().go(u"/"_qs);
        f->router().push(route);
        QTRY_VERIFY(w.find(u"desktopPane"_qs));
        QQuickItem* shown = waitFor(w, page);
        QVERIFY(shown);
        QVERIFY(w.find(u"desktopPane"_qs)->isAncestorOf(shown));
        QVERIFY(shown->width() < 1280);
        const QString name = route.mid(6).replace(u'/', u'-');
        w.screenshot(name + u"-1280"_qs);
        w.resize(420);
        QTRY_VERIFY(!w.find(u"desktopFrame"_qs));
        // The narrow layout makes the page anew.
        QTRY_VERIFY(w.find(page) && w.find(page)->width() == 420.0);
        w.screenshot(name + u"-420"_qs);
    }

    // The account pages on a 420 window in each language: no label, hint or value cut, and
    // on the password change every step's label whole, the later steps' too (their long
    // hints elide, in English as well).
    void pagesWholeInEveryLanguage_data() { addLanguageRows(); }
    void pagesWholeInEveryLanguage()
    {
        QFETCH(QString, language);
        makeFixture(0);
        layout(false);
        f->container->get<AppI18n>().loadNow(language);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        const QList<QPair<QString, QString>> pages {
            { u"/mine/profile"_qs, u"profilePage"_qs },
            { u"/mine/secure"_qs, u"securePage"_qs },
            { u"/mine/secure/account"_qs, u"accountChangePage"_qs },
            { u"/mine/secure/cancel"_qs, u"accountCancelPage"_qs },
        };
        for (const auto& [location, name] : pages) {
            f->router().go(location);
            QQuickItem* page = waitFor(w, name);
            QVERIFY2(page, qPrintable(location));
            QTRY_VERIFY2_WITH_TIMEOUT(cutTexts(page).isEmpty(),
                qPrintable(location + u": "_qs + cutTexts(page).join(u" | "_qs)), 2000);
        }
        f->router().go(u"/mine/secure/password"_qs);
        QQuickItem* page = waitFor(w, u"passwordChangePage"_qs);
        QVERIFY(page);
        for (const char* key : { "originalPassword", "password", "repass" }) {
            QQuickItem* label = findItem(page, u"stepLabel_"_qs + QLatin1String(key));
            QVERIFY2(label, key);
            QVERIFY2(cutTexts(label, true).isEmpty(), key);
        }
    }

    // The cancellation clicked through: declining sends nothing and keeps the password; a
    // wrong password is the server's message and keeps the session; the right one deletes
    // the account, signs out, forgets it on this device and lands on sign-in.
    void cancelAccountClicked()
    {
        makeFixture();
        layout(false);
        SavedAccountsStore& saved = f->container->get<SavedAccountsStore>();
        remember(*f->session().state().user, u"demo-token-alice"_qs, 1000);
        CredentialStore& prefs = f->container->get<CredentialStore>();
        QVERIFY(await(prefs.setJson(u"LoginAccount"_qs,
            QJsonObject {
                { u"account"_qs, u"alice"_qs }, { u"password"_qs, u"alice-demo-1"_qs } })));
        QVERIFY(await(prefs.saveLastUserId(alice)));
        const int conversations
            = await(f->container->get<ConversationDao>().allConversations()).size();
        QVERIFY(conversations > 0);

        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/secure"_qs);
        click(waitFor(w, u"secureCancel"_qs));
        QTRY_COMPARE(f->top(), u"/mine/secure/cancel"_qs);
        QQuickItem* submit = waitFor(w, u"cancelSubmit"_qs);
        QVERIFY(submit);
        QVERIFY(!submit->isEnabled());
        type(w.find(u"cancelPassword"_qs), u"  "_qs);
        QTRY_VERIFY(submit->isEnabled()); // spaces count
        w.screenshot(u"cancel-420"_qs);
        click(submit);
        QVERIFY(openedPopup());
        QVERIFY(hasText(w.find(u"zavixDialogAction1"_qs), f->tr("user.cancelSubmit")));
        answerDialog(w, 0);
        negativeCheckPause(50); // proves a refusal posts nothing
        QCOMPARE(f->requests(kDeleteAccount), 0);
        QCOMPARE(w.find(u"cancelPassword"_qs)->property("text").toString(), u"  "_qs);

        click(submit);
        answerDialog(w, 1);
        QTRY_COMPARE(f->requests(kDeleteAccount), 1);
        QCOMPARE(f->lastBody(kDeleteAccount).value(u"password"_qs).toString(), u"  "_qs);
        QTRY_COMPARE(lastToast(), u"The password is wrong"_qs);
        QVERIFY(f->session().signedIn());
        QCOMPARE(f->top(), u"/mine/secure/cancel"_qs);

        QQuickItem* field = w.find(u"cancelPassword"_qs);
        click(field);
        QTest::keyClick(&w.window, Qt::Key_A, Qt::ControlModifier);
        keyClicks(&w.window, u"alice-demo-1"_qs);
        QTRY_VERIFY(submit->isEnabled());
        click(submit);
        answerDialog(w, 1);
        QTRY_VERIFY(!f->session().signedIn());
        QCOMPARE(f->lastBody(kDeleteAccount).value(u"password"_qs).toString(), u"alice-demo-1"_qs);
        QVERIFY(f->toasts.contains(u"账号已注销"_qs));
        QTRY_COMPARE(f->top(), u"/login"_qs);
        QTRY_VERIFY(!saved.byId(alice));
        QTRY_VERIFY(!prefs.getJson(u"LoginAccount"_qs));
        QCOMPARE(prefs.lastUserId(), QString());
        QCOMPARE(await(f->container->get<ConversationDao>().allConversations()).size(), 0);
        // The server no longer knows the account.
        QVERIFY(!f->demo.store().userByAccount(u"alice"_qs));
    }

    // Alice's cancellation answered after she backed out and switched to Bob: Alice leaves the
    // remembered accounts with her token, and the sign-in entry goes only when it names her;
    // Bob stays signed in with his token, his last-user mark and his conversations.
    void cancellationAnsweredAfterSwitch_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("entryKept");
        QTest::newRow("entry names alice") << u"alice"_qs << u"alice-demo-1"_qs << false;
        QTest::newRow("entry names bob") << u"bob"_qs << u"bob-demo-2"_qs << true;
    }
    void cancellationAnsweredAfterSwitch()
    {
        QFETCH(QString, account);
        QFETCH(QString, password);
        QFETCH(bool, entryKept);
        makeFixture();
        layout(false);
        rememberAliceAndBob();
        setRememberedSignIn(account, password);
        CredentialStore& prefs = f->container->get<CredentialStore>();
        QVERIFY(await(prefs.saveLastUserId(alice)));
        holdNextReply(kDeleteAccount, u"账号已注销"_qs);
        LogCapture log;

        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/secure/cancel"_qs);
        QQuickItem* submit = waitFor(w, u"cancelSubmit"_qs);
        QVERIFY(submit);
        type(w.find(u"cancelPassword"_qs), u"alice-demo-1"_qs);
        QTRY_VERIFY(submit->isEnabled());
        click(submit);
        answerDialog(w, 1);
        QTRY_COMPARE(f->requests(kDeleteAccount), 1);

        // Back out to the accounts page and switch to Bob, whose conversations come in.
        QSignalSpy synced(&f->sync(), &ChatSyncService::missedMessagesSynced);
        auto* accounts = f->open<AccountsController>(u"/mine/accounts"_qs);
        QVERIFY(accounts);
        int row = 0;
        while (accounts->accounts()->at(row)->user.userId != bob) {
            ++row;
            QVERIFY(accounts->accounts()->at(row));
        }
        await(accounts->tapNow(row));
        QCOMPARE(f->session().userId(), bob);
        QTRY_VERIFY_WITH_TIMEOUT(synced.count() >= 1, 10000);
        ConversationDao& conversations = f->container->get<ConversationDao>();
        const qsizetype bobsConversations = await(conversations.allConversations()).size();
        QVERIFY(bobsConversations > 0);
        QVERIFY2(!f->toasts.contains(u"账号已注销"_qs), "the reply came before the switch");

        QTRY_VERIFY_WITH_TIMEOUT(log.count(u"[注销账号] 已移除账号"_qs) == 1, 10000);
        QVERIFY(f->toasts.contains(u"账号已注销"_qs));
        SavedAccountsStore& saved = f->container->get<SavedAccountsStore>();
        QVERIFY(!saved.byId(alice));
        QVERIFY(f->session().signedIn());
        QCOMPARE(f->session().userId(), bob);
        QVERIFY(saved.byId(bob));
        QCOMPARE(saved.byId(bob)->authToken, u"demo-token-bob"_qs);
        QCOMPARE(prefs.authToken().value_or(QString()), u"demo-token-bob"_qs);
        QCOMPARE(prefs.lastUserId(), bob);
        QCOMPARE(prefs.getJson(u"LoginAccount"_qs).has_value(), entryKept);
        QCOMPARE(await(conversations.allConversations()).size(), bobsConversations);
        QCOMPARE(f->top(), u"/"_qs);
    }
};

VT_TEST_MAIN(TestAccount)
#include "test_account.moc"
