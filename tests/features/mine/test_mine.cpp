#include "await.h"
#include "log_capture.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/platform/app_version_source.h"
#include "core/platform/call_self_check_switch.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/spawn.h"
#include "data/api/update_api.h"
#include "data/store/saved_accounts_store.h"
#include "domain/mine/app_update_flow.h"
#include "domain/mine/update_repository.h"
#include "features/call/call_keep_alive_self_check.h"
#include "features/login/login_controller.h"
#include "features/mine/setting_controller.h"
#include "waits.h"

#include <QFont>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// The version the host reports, without a host.
class FixedVersion final : public AppVersionSource {
public:
    AppVersionInfo info { QStringLiteral("2.3.4"), 0 };
    // A copy: GCC 12 moves a member named in co_return.
    QCoro::Task<AppVersionInfo> read() override { co_return AppVersionInfo(info); }
};

const char* const kManifest = "/update.json";

// The me tab's pages beyond the tab itself: a location and an item that page shows.
const QList<QPair<QString, QString>> kMePages {
    { u"/mine/setting"_qs, u"settingProfile"_qs },
    { u"/mine/setting/notification"_qs, u"settingVoice"_qs },
    { u"/mine/setting/display"_qs, u"settingLanguage"_qs },
    { u"/mine/accounts"_qs, u"accountAdd"_qs },
    { u"/mine/about"_qs, u"aboutUpdate"_qs },
    { u"/mine/doc"_qs, u"help-contact-email"_qs },
    { u"/mine/about/feature"_qs, u"featureItem"_qs },
};

} // namespace

// The me tab through the engine as the app composes it: the update manifest and check
// against the loopback backend, and the me page, settings, accounts and about pages clicked
// through on the real window.
class TestMine : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;
    FixedVersion* version = nullptr;

    UpdateApi& updateApi() { return f->container->get<UpdateApi>(); }
    AppUpdateFlow& flow() { return f->container->get<AppUpdateFlow>(); }

    void makeFixture(const QString& updateHost = {})
    {
        f = std::make_unique<ComposedFixture>([this, updateHost](ComposedFixture& c) {
            version = &c.container->override<AppVersionSource, FixedVersion>(
                std::make_unique<FixedVersion>());
            c.container->override<UpdateApi>(std::make_unique<UpdateApi>(
                updateHost.isEmpty() ? c.demo.loopback().apiBase() : updateHost,
                c.container->get<Clock>()));
        });
        f->start();
    }

    void layout(bool wide)
    {
        f->container->get<DesktopFlags>().setFeatures(wide);
        f->container->get<DesktopFlags>().setShell(wide);
    }

    void manifest(const QJsonObject& windows)
    {
        f->demo.loopback().setReply(QString::fromLatin1(kManifest),
            ScriptedReply::json(QJsonObject { { u"windows"_qs, windows } }));
    }

    // The popup on screen once it is open.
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
    QString dialogText(ScreenWindow& w)
    {
        QObject* popup = openedPopup();
        if (!popup) {
            return {};
        }
        QQuickItem* text = w.find(u"zavixDialogTextLabel"_qs);
        return text ? text->property("text").toString() : QString();
    }
    QQuickItem* waitFor(ScreenWindow& w, const QString& name)
    {
        QQuickItem* item = nullptr;
        (void)QTest::qWaitFor(
            [&] { return (item = w.find(name)) != nullptr && w.settled(); }, 5000);
        return item;
    }

private Q_SLOTS:
    void cleanup()
    {
        f.reset();
        version = nullptr;
    }

    // The manifest client and the repository against the backend: object and text bodies,
    // a list, a failed status, a missing key, and a platform without a key (no request).
    void manifestAndCheck()
    {
        makeFixture();
        // The running version is read once and kept, however often it is asked for.
        AppVersionInfoProvider& running = f->container->get<AppVersionInfoProvider>();
        QCOMPARE(await(running.get()).name, u"2.3.4"_qs);
        QCOMPARE(await(running.get()).name, u"2.3.4"_qs);
        UpdateRepository& repository = f->container->get<UpdateRepository>();
        // The demo backend's own manifest: 1.0.2 against the host's 2.3.4 is not newer.
        f->demo.publishUpdate(u"1.0.2"_qs);
        QVERIFY(!await(repository.check(TargetPlatform::windows)));
        version->info = { u"1.0.1"_qs, 0 };
        const auto demo = await(repository.check(TargetPlatform::windows));
        QVERIFY(demo);
        QCOMPARE(demo->version, u"1.0.2"_qs);
        QVERIFY(updateApi().isOnUpdateHost(demo->url));

        ScriptedReply text;
        text.body = R"({"windows":{"url":"https://x/","version":"9.0"}})";
        text.contentType = "text/plain";
        f->demo.loopback().setReply(QString::fromLatin1(kManifest), text);
        QCOMPARE(await(repository.check(TargetPlatform::windows))->version, u"9.0"_qs);

        ScriptedReply list;
        list.body = "[1, 2]";
        f->demo.loopback().setReply(QString::fromLatin1(kManifest), list);
        QVERIFY_THROWS_EXCEPTION(UpdateCheckError, await(updateApi().fetchManifest()));
        try {
            await(updateApi().fetchManifest());
        } catch (const UpdateCheckError& e) {
            QCOMPARE(QString::fromStdString(e.what()), u"更新清单不是 JSON 对象"_qs);
        }
        ScriptedReply missing;
        missing.status = 404;
        f->demo.loopback().setReply(QString::fromLatin1(kManifest), missing);
        QVERIFY_THROWS_EXCEPTION(UpdateCheckError, await(updateApi().fetchManifest()));

        f->demo.loopback().setReply(QString::fromLatin1(kManifest),
            ScriptedReply::json(QJsonObject { { u"windows"_qs, u"text"_qs },
                { u"android"_qs, QJsonObject { { u"url"_qs, u"https://x/"_qs } } } }));
        QVERIFY(!await(repository.check(TargetPlatform::windows)));

        const int before = f->requests(kManifest);
        QVERIFY(!await(repository.check(TargetPlatform::other)));
        QCOMPARE(f->requests(kManifest), before);
    }

    // The silent check with the update host down: one log line, no toast, never again.
    void silentCheckHostDown()
    {
        makeFixture(u"https://127.0.0.1:1"_qs);
        LogCapture log;
        QSignalSpy done(&flow(), &AppUpdateFlow::finished);
        QQuickItem context;
        flow().runStartupUpdateCheck(&context);
        QVERIFY(done.wait(15000));
        flow().runStartupUpdateCheck(&context);
        negativeCheckPause(50); // proves the second check does not run
        QCOMPARE(done.count(), 1);
        QCOMPARE(log.count(u"[更新] 检查失败："_qs), 1);
        QVERIFY(f->toasts.isEmpty());
        QVERIFY(f->launcher->launched.isEmpty());
        // A manual check afterwards still runs and says so.
        spawn(flow().runAppUpdate(&context, true), u"[test]"_qs);
        QVERIFY(done.wait(15000));
        QTRY_COMPARE(f->toasts, QStringList { f->tr("app.checkFail") });
    }

    // A newer entry whose address is not https on the update host is never opened.
    void refusedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("a local file") << u"file:///tmp/setup.exe"_qs;
        QTest::newRow("another host") << u"https://downloads.example.org/setup.exe"_qs;
        QTest::newRow("plain http") << u"http://127.0.0.1/setup.exe"_qs;
        QTest::newRow("a custom scheme") << u"vantorell://update"_qs;
    }
    void refusedAddresses()
    {
        QFETCH(QString, url);
        makeFixture();
        manifest({ { u"url"_qs, url }, { u"version"_qs, u"9.0.0"_qs } });
        LogCapture log;
        QSignalSpy done(&flow(), &AppUpdateFlow::finished);
        QQuickItem context;
        spawn(flow().runAppUpdate(&context, true), u"[test]"_qs);
        QVERIFY(done.wait(15000));
        QVERIFY(f->launcher->launched.isEmpty());
        QTRY_COMPARE(f->toasts, QStringList { f->tr("app.checkFail") });
        QCOMPARE(log.count(u"[更新] 检查失败：更新地址不在更新站点上"_qs), 1);
    }

    // The me tab on the phone layout: the card and the rows, then settings, where the round
    // avatars switch changes the card at once.
    void meTabAndSettings()
    {
        makeFixture();
        layout(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        click(waitFor(w, u"tabButton_mine"_qs));
        QQuickItem* name = waitFor(w, u"mineName"_qs);
        QVERIFY(name);
        QCOMPARE(name->property("text").toString(), u"陈晓雨"_qs);
        // The language's own label punctuation: no full-width colon in English.
        QCOMPARE(w.find(u"mineAccount"_qs)->property("text").toString(),
            f->container->get<AppI18n>().t(u"common.labelValue"_qs,
                { { u"label"_qs, f->tr("user.zavixId") }, { u"value"_qs, u"alice"_qs } }));
        QCOMPARE(w.find(u"mineAuthText"_qs)->property("text").toString(), f->tr("user.notAuth"));
        QCOMPARE(w.find(u"mineAvatar"_qs)->property("circular").toBool(), false);

        click(w.find(u"mineSettingRow"_qs));
        QTRY_COMPARE(f->top(), u"/mine/setting"_qs);
        QQuickItem* about = waitFor(w, u"settingAbout"_qs);
        QVERIFY(about);
        QTRY_COMPARE(about->property("value").toString(),
            f->container->get<AppI18n>().t(
                u"common.version"_qs, { { u"version"_qs, u"2.3.4"_qs } }));
        QVERIFY(!w.find(u"settingCall"_qs)); // no call settings on this platform
        // Lines between the rows of a group, none after its last.
        QTRY_VERIFY(w.find(u"settingProfile"_qs)->property("divided").toBool());
        QVERIFY(!w.find(u"settingSecure"_qs)->property("divided").toBool());
        QTRY_VERIFY(w.find(u"settingSwitchAccount"_qs)->property("divided").toBool());
        QVERIFY(w.find(u"settingSwitchAccount"_qs));

        click(w.find(u"settingDisplay"_qs));
        QTRY_COMPARE(f->top(), u"/mine/setting/display"_qs);
        click(waitFor(w, u"settingCircleAvatar"_qs));
        QTRY_VERIFY(f->session().state().setting.circleAvatar);
        QVERIFY(f->container->get<CredentialStore>()
                    .getString(u"appSetting"_qs)
                    .value_or(QString())
                    .contains(u"\"circleAvatar\":true"_qs));
        f->router().go(u"/"_qs);
        QTRY_VERIFY(
            w.find(u"mineAvatar"_qs) && w.find(u"mineAvatar"_qs)->property("circular").toBool());

        // Sign-out: cancelling keeps the session, confirming ends it and goes home.
        f->router().push(u"/mine/setting"_qs);
        click(waitFor(w, u"settingLogout"_qs));
        QCOMPARE(dialogText(w), f->tr("user.exitLoginTip"));
        answerDialog(w, 0);
        QVERIFY(f->session().signedIn());
        click(w.find(u"settingLogout"_qs));
        answerDialog(w, 1);
        QTRY_VERIFY(!f->session().signedIn());
        // Home, where the session guard shows the sign-in page.
        QTRY_COMPARE(f->top(), u"/login"_qs);
    }

    // The call settings: its two platform rows take no space; the debug switch brings the
    // calls section into the settings and the self-check entry onto the page, whose sheet
    // logs what each of its buttons did, the 12 newest lines first.
    void callSettingsSelfCheck()
    {
        makeFixture();
        layout(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/setting"_qs);
        QVERIFY(waitFor(w, u"settingAbout"_qs));
        QVERIFY(!w.find(u"settingCall"_qs));
        // Reached by its route: the two rows are there and take no space.
        f->router().push(u"/mine/setting/call"_qs);
        QQuickItem* page = waitFor(w, u"callSettingPage"_qs);
        QVERIFY(page);
        QQuickItem* platformRows = findItem(page, u"callKeepAliveRows"_qs);
        QVERIFY(platformRows);
        QVERIFY(findItem(platformRows, u"callKeepAliveNotificationRow"_qs));
        QVERIFY(findItem(platformRows, u"fullScreenIntentRow"_qs));
        QCOMPARE(platformRows->height(), 0.0);
        QVERIFY(!platformRows->isVisible());
        QCOMPARE(findItem(page, u"callSettingRows"_qs)->height(), 0.0);
        QVERIFY(!w.find(u"callSelfCheckRow"_qs));

        // The debug switch on: the entry on this page, the calls section in the settings.
        f->container->get<CallSelfCheckSwitch>().setOn(true);
        QTRY_VERIFY(w.find(u"callSelfCheckRow"_qs));
        QCOMPARE(w.find(u"callSelfCheckRow"_qs)->property("title").toString(),
            u"前台服务自检（debug）"_qs);
        QCOMPARE(platformRows->height(), 0.0);
        w.screenshot(u"call-settings-debug-420"_qs);
        QVERIFY(f->router().pop());
        click(waitFor(w, u"settingCall"_qs));
        QTRY_COMPARE(f->top(), u"/mine/setting/call"_qs);

        // The sheet: no log until the first button.
        click(waitFor(w, u"callSelfCheckRow"_qs));
        QVERIFY(openedPopup());
        QVERIFY(waitFor(w, u"selfCheckStartVideo"_qs));
        QVERIFY(!w.find(u"selfCheckLog"_qs));
        auto* check = w.find(u"callSettingPage"_qs)->findChild<CallKeepAliveSelfCheck*>();
        QVERIFY(check);
        const auto lines = [&w] {
            QStringList out;
            if (QQuickItem* log = w.find(u"selfCheckLog"_qs)) {
                for (QQuickItem* line : log->childItems().value(0)->childItems()) {
                    if (line->objectName() == u"selfCheckLine") {
                        out << line->property("text").toString();
                    }
                }
            }
            return out;
        };
        click(w.find(u"selfCheckStartVideo"_qs));
        QTRY_COMPARE(lines(),
            (QStringList { u"isRunning = false"_qs, u"start 调用成功"_qs, u"起服务（视频）…"_qs }));
        click(w.find(u"selfCheckRequest"_qs));
        QTRY_COMPARE(lines().value(0), u"申请通知权限：调用前 true → 调用后 true"_qs);
        click(w.find(u"selfCheckPermission"_qs));
        QTRY_COMPARE(lines().value(0), u"通知权限 = true"_qs);
        click(w.find(u"selfCheckStop"_qs));
        QTRY_COMPARE(lines().mid(0, 3),
            (QStringList { u"isRunning = false"_qs, u"stop 调用成功"_qs, u"停服务…"_qs }));
        click(w.find(u"selfCheckStartVoice"_qs));
        QTRY_COMPARE(lines().value(2), u"起服务（语音）…"_qs);
        // 11 lines so far; two more: the panel keeps the 12 newest, the log all 13.
        click(w.find(u"selfCheckStatus"_qs));
        QTRY_COMPARE(check->log().size(), 12);
        click(w.find(u"selfCheckStatus"_qs));
        QTRY_COMPARE(check->log().size(), 13);
        QTRY_COMPARE(lines().size(), CallKeepAliveSelfCheck::kShownLines);
        QCOMPARE(lines().constLast(), check->log().at(1));
        QCOMPARE(lines().constFirst(), check->log().constLast());
        w.screenshot(u"call-self-check-420"_qs);

        click(w.find(u"selfCheckClose"_qs));
        QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
        QCOMPARE(f->top(), u"/mine/setting/call"_qs);
    }

    // The wide layout: the category column at its widths and the sections it switches.
    void wideSettings()
    {
        QCOMPARE(SettingController::categoryWidth(300), 96.0);
        QCOMPARE(SettingController::categoryWidth(400), 128.0);
        QCOMPARE(SettingController::categoryWidth(550), 176.0);
        // A longer name widens the column, up to half of the width.
        QCOMPARE(SettingController::categoryWidth(540, 150), 172.8);
        QCOMPARE(SettingController::categoryWidth(540, 230.2), 231.0);
        QCOMPARE(SettingController::categoryWidth(340, 230), 170.0);
        makeFixture();
        layout(true);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(1280));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/setting"_qs);
        QVERIFY(waitFor(w, u"settingPaneHeader"_qs));
        QVERIFY(w.find(u"settingProfile"_qs));
        QVERIFY(w.find(u"settingCategory0"_qs));
        QVERIFY(!w.find(u"settingCategory2"_qs)); // no features section here
        click(w.find(u"settingCategory3"_qs));
        QTRY_VERIFY(w.find(u"settingAbout"_qs));
        QVERIFY(!w.find(u"settingProfile"_qs));
        click(w.find(u"settingBack"_qs));
        QTRY_COMPARE(f->top(), u"/"_qs);
    }

    // The language dialog fits the window: on short windows its list scrolls inside it, the
    // cancel button stays on screen, and the last language can be scrolled to and chosen.
    void languageDialogFits_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("420x800") << 420 << 800;
        QTest::newRow("420x600") << 420 << 600;
        QTest::newRow("1280x720") << 1280 << 720;
        QTest::newRow("1280x600") << 1280 << 600;
    }
    void languageDialogFits()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        makeFixture();
        layout(width > 900);
        await(f->container->get<LocaleController>().setLocale(u"en"_qs));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(width, height));
        f->router().go(u"/mine/setting/display"_qs);
        click(waitFor(w, u"settingLanguage"_qs));
        QVERIFY(openedPopup());
        const QRectF window(0, 0, width, height);
        const auto sceneRect = [](QQuickItem* item) {
            return item ? item->mapRectToScene(item->boundingRect()) : QRectF();
        };
        QQuickItem* panel = w.find(u"zavixDialogBox"_qs);
        QQuickItem* cancel = w.find(u"zavixDialogAction0"_qs);
        QVERIFY(panel && cancel);
        QTRY_VERIFY(window.contains(sceneRect(panel)));
        QVERIFY(sceneRect(panel).contains(sceneRect(cancel)));
        if (!qEnvironmentVariableIsEmpty("VT_SCREENSHOT_DIR")) {
            settledGrab(w.window).save(qEnvironmentVariable("VT_SCREENSHOT_DIR")
                + QStringLiteral("/mine-language-fit-%1x%2.png").arg(width).arg(height));
        }

        // The last language: shown in the panel once its list is scrolled to the end.
        auto* scroll = qobject_cast<QQuickItem*>(w.find(u"zavixDialogScroll"_qs));
        QVERIFY(scroll);
        scroll->setProperty("contentY",
            std::max(0.0, scroll->property("contentHeight").toReal() - scroll->height()));
        QQuickItem* last = w.find(u"languageOption_de"_qs);
        QVERIFY(last);
        const QRectF shown = sceneRect(scroll);
        QTRY_VERIFY(shown.contains(sceneRect(last)));
        QSignalSpy changed(
            &f->container->get<LocaleController>(), &LocaleController::choiceChanged);
        click(last);
        QTRY_COMPARE(changed.count(), 1);
        QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
    }

    // The language: the one in use writes nothing; another re-renders the open page.
    void language()
    {
        makeFixture();
        layout(false);
        CredentialStore& prefs = f->container->get<CredentialStore>();
        await(f->container->get<LocaleController>().setLocale(u"en"_qs));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/mine/setting/display"_qs);
        QQuickItem* row = waitFor(w, u"settingLanguage"_qs);
        QCOMPARE(row->property("value").toString(), u"English"_qs);
        const QString before = prefs.getString(u"language"_qs).value_or(QString());

        QSignalSpy changed(
            &f->container->get<LocaleController>(), &LocaleController::choiceChanged);
        click(row);
        QVERIFY(openedPopup());
        QVERIFY(w.find(u"languageOption_en"_qs));
        click(w.find(u"languageOption_en"_qs));
        QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
        negativeCheckPause(50); // proves the same language changes nothing
        QCOMPARE(changed.count(), 0);
        QCOMPARE(prefs.getString(u"language"_qs).value_or(QString()), before);

        click(row);
        QVERIFY(openedPopup());
        click(w.find(u"languageOption_zh-Hans"_qs));
        QTRY_COMPARE(changed.count(), 1);
        // The click ends with the dialog: it does not reach the row under it again.
        QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
        negativeCheckPause(100); // proves no dialog opens again
        QVERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
        QCOMPARE(prefs.getString(u"language"_qs).value_or(QString()), u"zh-Hans"_qs);
        QTRY_COMPARE(w.find(u"settingLanguage"_qs)->property("title").toString(), u"语言"_qs);
        QCOMPARE(w.find(u"settingCircleAvatar"_qs)->property("title").toString(), u"圆形头像"_qs);
    }

    // Remembered accounts: the add row hides at three, a signed-out account goes to the
    // sign-in page with its name, removing one brings the row back, removing the current
    // one signs out and keeps it listed.
    void accounts()
    {
        makeFixture();
        layout(false);
        SavedAccountsStore& store = f->container->get<SavedAccountsStore>();
        const auto remember
            = [&](const char* id, const char* account, const char* token, qint64 at) {
                  SavedAccount a;
                  a.user = UserInfo::fromJson({ { u"user_id"_qs, QString::fromLatin1(id) },
                      { u"account"_qs, QString::fromLatin1(account) } });
                  a.authToken = QString::fromLatin1(token);
                  a.usedAt = at;
                  QVERIFY(await(store.upsert(a)));
              };
        remember(qPrintable(alice), "alice", "demo-token-alice", 3000);
        remember("10902", "bob", "demo-token-bob", 2000);
        remember("10903", "carol & co", "", 1000);
        QCOMPARE(store.accounts().size(), 3);

        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/mine/accounts"_qs);
        QVERIFY(waitFor(w, u"accountCard2"_qs));
        QVERIFY(!w.find(u"accountAdd"_qs));
        QCOMPARE(
            w.find(u"accountState"_qs, w.find(u"accountCard0"_qs))->property("text").toString(),
            f->tr("user.currentUsing"));
        QCOMPARE(
            w.find(u"accountState"_qs, w.find(u"accountCard2"_qs))->property("text").toString(),
            f->tr("user.signedOut"));

        // The account in use: nothing. The signed-out one: its sign-in page, no switch.
        click(w.find(u"accountCard0"_qs));
        negativeCheckPause(50); // proves the account in use opens nothing
        QCOMPARE(f->top(), u"/mine/accounts"_qs);
        click(w.find(u"accountCard2"_qs));
        QTRY_COMPARE(f->router().current().args.value(u"account"_qs).toString(), u"carol & co"_qs);
        QCOMPARE(f->router().current().args.value(u"mode"_qs).toString(), u"addAccount"_qs);
        QCOMPARE(f->session().userId(), alice);

        f->router().go(u"/mine/accounts"_qs);
        click(waitFor(w, u"mineBarAction"_qs));
        QTRY_VERIFY(w.find(u"accountDelete"_qs));
        click(w.find(u"accountDelete"_qs, w.find(u"accountCard1"_qs)));
        QCOMPARE(dialogText(w), f->tr("user.deleteAccountTip"));
        answerDialog(w, 1);
        QTRY_COMPARE(store.accounts().size(), 2);
        QTRY_VERIFY(w.find(u"accountAdd"_qs));

        // The list was made anew: click the pill once it stands still.
        const auto pill = settledCentre(
            [&] { return w.find(u"accountDelete"_qs, w.find(u"accountCard0"_qs)); });
        QVERIFY(pill);
        QTest::mouseClick(&w.window, Qt::LeftButton, {}, pill->toPoint());
        QTRY_COMPARE(dialogText(w), f->tr("user.exitLoginTip"));
        answerDialog(w, 1);
        QTRY_VERIFY(!f->session().signedIn());
        QCOMPARE(store.accounts().size(), 2);
        QVERIFY(store.byId(alice));
        QVERIFY(store.byId(alice)->authToken.isEmpty());
    }

    // Another account signed in from the accounts page goes home as that account; its card
    // then switches back to the first one.
    void addAndSwitch()
    {
        makeFixture();
        layout(false);
        SavedAccountsStore& store = f->container->get<SavedAccountsStore>();
        SavedAccount first;
        first.user = f->session().state().user.value();
        first.authToken = u"demo-token-alice"_qs;
        first.usedAt = 1000;
        QVERIFY(await(store.upsert(first)));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/mine/accounts"_qs);
        click(waitFor(w, u"accountAdd"_qs));
        QVERIFY(openedPopup());
        QVERIFY(w.find(u"addAccountRegister"_qs)); // without the desktop features one may register
        click(w.find(u"addAccountLogin"_qs));
        QTRY_COMPARE(f->router().path(), u"/mine/accounts/add"_qs);
        QTRY_VERIFY(w.settled());
        auto* form
            = qobject_cast<LoginController*>(w.page()->property("controller").value<QObject*>());
        QVERIFY(form);
        form->setAccount(u"bob"_qs);
        form->setPassword(u"bob-demo-2"_qs);
        form->login();
        QTRY_COMPARE_WITH_TIMEOUT(f->session().userId(), u"10002"_qs, 10000);
        QTRY_COMPARE(f->top(), u"/"_qs);
        QTRY_COMPARE(store.accounts().size(), 2);

        f->router().push(u"/mine/accounts"_qs);
        QVERIFY(waitFor(w, u"accountCard1"_qs));
        QQuickItem* aliceCard = nullptr;
        for (const QString& card : { u"accountCard0"_qs, u"accountCard1"_qs }) {
            if (w.find(u"accountName"_qs, w.find(card))->property("text").toString()
                == u"陈晓雨"_qs) {
                aliceCard = w.find(card);
            }
        }
        QVERIFY(aliceCard);
        click(aliceCard);
        QTRY_COMPARE_WITH_TIMEOUT(f->session().userId(), alice, 10000);
        QTRY_COMPARE(f->top(), u"/"_qs);
    }

    // On a wide desktop window "add account" opens the centred sheet window (500 wide, at most
    // 90 % of the window high; no registration there); its entry still leads to the sign-in
    // page in add-account mode, and its cancel row leaves the page as it was.
    void addAccountSheetWindowOnTheDesktop()
    {
        makeFixture();
        layout(true);
        SavedAccountsStore& store = f->container->get<SavedAccountsStore>();
        SavedAccount first;
        first.user = f->session().state().user.value();
        first.authToken = u"demo-token-alice"_qs;
        first.usedAt = 1000;
        QVERIFY(await(store.upsert(first)));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(1280, 800));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/accounts"_qs);
        QQuickItem* add = waitFor(w, u"accountAdd"_qs);
        QVERIFY(add);

        for (const bool choose : { false, true }) {
            click(add);
            QVERIFY(openedPopup());
            QQuickItem* surface = waitFor(w, u"desktopSheetWindow"_qs);
            QVERIFY(surface);
            QVERIFY(!w.find(u"appMenuRow0"_qs)); // no menu
            QTRY_COMPARE(surface->width(), 500.0);
            QCOMPARE(surface->property("radius").toReal(), 10.0);
            QVERIFY(surface->height() <= w.window.height() * 0.9 + 0.5);
            QQuickItem* login = waitFor(w, u"addAccountLogin"_qs);
            QVERIFY(login);
            QVERIFY(!w.find(u"addAccountRegister"_qs)
                || !w.find(u"addAccountRegister"_qs)->isVisible());
            const QRectF shown
                = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
            QVERIFY(shown.contains(login->mapRectToScene(QRectF(0, 0, login->width(), 1))));
            if (!choose) {
                click(waitFor(w, u"addAccountCancel"_qs));
                QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() == nullptr);
                QCOMPARE(f->top(), u"/mine/accounts"_qs);
                continue;
            }
            click(login);
            QTRY_COMPARE(f->router().path(), u"/mine/accounts/add"_qs);
            QCOMPARE(f->router().current().args.value(u"mode"_qs).toString(), u"addAccount"_qs);
        }
    }

    // The QR code page keeps margins beside its block wherever it shows: in the desktop
    // pane at the minimum window width (a pane laid out for 500 but 340 wide), at 1280 and
    // on the phone layout.
    void qrCodeBlockKeepsItsMargins_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("900") << 900 << true;
        QTest::newRow("1280") << 1280 << true;
        QTest::newRow("420") << 420 << false;
    }
    void qrCodeBlockKeepsItsMargins()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        makeFixture();
        layout(wide);
        // Alice's code as the server issues it at sign-in.
        QJsonObject user = f->session().state().user->toJson();
        user.insert(u"qrUrl"_qs, f->demo.loopback().apiBase() + u"/scan/user/"_qs + alice);
        f->session().applyLogin(UserInfo::fromJson(user));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(width, 800));
        f->router().go(u"/"_qs);
        f->router().push(u"/index/qrcode"_qs);
        QQuickItem* page = waitFor(w, u"qrcodePage"_qs);
        QVERIFY(page);
        QQuickItem* block = nullptr;
        QTRY_VERIFY((block = w.find(u"qrcodeBlock"_qs)) && block->isVisible() && w.settled());
        const QRectF shown = block->mapRectToScene(QRectF(0, 0, block->width(), block->height()));
        const QRectF room = page->mapRectToScene(QRectF(0, 0, page->width(), page->height()));
        QVERIFY2(shown.left() >= room.left() + 16 && shown.right() <= room.right() - 16,
            qPrintable(QStringLiteral("block %1..%2 in page %3..%4")
                           .arg(shown.left())
                           .arg(shown.right())
                           .arg(room.left())
                           .arg(room.right())));
        QQuickItem* code = w.find(u"qrcodeCode"_qs);
        QVERIFY(code);
        QCOMPARE(code->width(), code->height());
        QVERIFY(shown.contains(code->mapRectToScene(QRectF(0, 0, code->width(), code->height()))));
    }

    // About: the host's version, the update check that asks with the version before opening
    // the update host's page, and "latest" when nothing is newer; the help page's e-mail.
    void aboutAndUpdate()
    {
        makeFixture();
        layout(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/mine/about"_qs);
        QQuickItem* versionText = waitFor(w, u"aboutVersion"_qs);
        QTRY_COMPARE(versionText->property("text").toString(), u"Version 2.3.4"_qs);
        QVERIFY(!w.find(u"aboutUninstall"_qs)); // no uninstaller beside the test program

        f->toasts.clear();
        click(w.find(u"aboutUpdate"_qs));
        QTRY_COMPARE(f->toasts, QStringList { f->tr("app.noNv") });

        const QString page = f->demo.loopback().apiBase() + u"/demo/update/"_qs;
        manifest({ { u"url"_qs, page }, { u"version"_qs, u"9.1.0"_qs } });
        click(w.find(u"aboutUpdate"_qs));
        QVERIFY(dialogText(w).contains(u"9.1.0"_qs));
        answerDialog(w, 0); // not agreed: nothing opens
        negativeCheckPause(50); // proves nothing is launched
        QVERIFY(f->launcher->launched.isEmpty());
        click(w.find(u"aboutUpdate"_qs));
        QVERIFY(dialogText(w).contains(u"9.1.0"_qs));
        answerDialog(w, 1);
        QTRY_COMPARE(f->launcher->launched, QList<QUrl> { QUrl(page) });

        click(w.find(u"aboutFeatures"_qs));
        QTRY_COMPARE(f->top(), u"/mine/about/feature"_qs);
        QTRY_COMPARE(visibleItems(w.window.contentItem(), u"featureItem"_qs).size(), 11);

        f->router().go(u"/mine/doc"_qs);
        QVERIFY(waitFor(w, u"helpTopic0"_qs));
        QVERIFY(findVisibleItem(w.find(u"helpTopic0"_qs), u"helpTopicBody"_qs));
        QVERIFY(!findVisibleItem(w.find(u"helpTopic1"_qs), u"helpTopicBody"_qs));
        f->toasts.clear();
        click(w.find(u"help-contact-email"_qs));
        QTRY_COMPARE(f->toasts, QStringList { f->tr("common.copyOk") });
    }

    // The in-app web page: no address shows "no data", a local file or custom scheme counts
    // as no address, and a web address stays on the page where there is no web window.
    void webViewPage_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<bool>("loads");
        QTest::newRow("no address") << u"/mine/webview?title=Docs"_qs << false;
        QTest::newRow("a local file")
            << u"/mine/webview?title=Docs&src=file%3A%2F%2F%2Fetc%2Fpasswd"_qs << false;
        QTest::newRow("a custom scheme")
            << u"/mine/webview?title=Docs&src=myapp%3A%2F%2Fopen"_qs << false;
        QTest::newRow("a web address")
            << u"/mine/webview?title=Docs&src=https%3A%2F%2Fexample.org%2Fa"_qs << true;
    }
    void webViewPage()
    {
        QFETCH(QString, location);
        QFETCH(bool, loads);
        makeFixture();
        layout(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(location);
        QQuickItem* title = waitFor(w, u"webViewTitle"_qs);
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), u"Docs"_qs);
        negativeCheckPause(50); // proves the page is not handed over
        QCOMPARE(f->router().path(), u"/mine/webview"_qs); // nothing handed over here
        QCOMPARE(w.find(u"webViewNoData"_qs) != nullptr, !loads);
        QCOMPARE(w.find(u"fallbackLoader"_qs) != nullptr, loads);
    }

    // The profile page reached from the rail's avatar on a desktop window, wide and at the
    // minimum width: its fields, gender choices and motto read on the desktop scale of the
    // rows around them, not on the phone's sizes.
    void profileOnTheDesktopScale_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("language");
        QTest::newRow("wide") << 1280 << u"zh-Hans"_qs;
        QTest::newRow("minimum") << 900 << u"en"_qs;
        QTest::newRow("minimum-ja") << 900 << u"ja"_qs;
    }
    void profileOnTheDesktopScale()
    {
        QFETCH(int, width);
        QFETCH(QString, language);
        makeFixture();
        layout(true);
        f->container->get<AppI18n>().loadNow(language);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(width, 800));
        f->router().go(u"/"_qs);
        click(waitFor(w, u"railAvatar"_qs));
        QVERIFY(waitFor(w, u"profilePage"_qs));
        QVERIFY(waitFor(w, u"profileAccount"_qs));
        QTRY_VERIFY(w.settled());
        const auto size = [](QQuickItem* item) {
            return item ? item->property("font").value<QFont>().pixelSize() : -1;
        };
        const int value = size(w.find(u"mineRowValue"_qs, w.find(u"profileAccount"_qs)));
        const int title = size(w.find(u"mineRowTitle"_qs, w.find(u"profileAccount"_qs)));
        QVERIFY(value > 0 && title > value);
        QCOMPARE(size(w.find(u"profileFieldInput"_qs, w.find(u"profileName"_qs))), value);
        QCOMPARE(size(w.find(u"profileFieldInput"_qs, w.find(u"profileEmail"_qs))), value);
        QCOMPARE(size(w.find(u"profileGenderLabel"_qs)), value);
        QCOMPARE(size(w.find(u"profileMotto"_qs)), value);
        QCOMPARE(size(w.find(u"profileMottoTitle"_qs)), title);
        // Each field ends inside the page, its label whole beside it.
        QQuickItem* page = w.find(u"profilePage"_qs);
        const QRectF area = page->mapRectToScene(page->boundingRect());
        for (const QString& row : { u"profileName"_qs, u"profileEmail"_qs }) {
            QQuickItem* field = w.find(u"profileFieldInput"_qs, w.find(row));
            QVERIFY2(area.contains(field->mapRectToScene(field->boundingRect())), qPrintable(row));
            const QStringList cut = cutTexts(w.find(row));
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_qs)));
        }
    }

    // The settings in the desktop pane of a window at its minimum width, in every language:
    // one list whose rows keep their whole names.
    void settingsWholeAtMinimumWidth_data() { addLanguageRows(); }
    void settingsWholeAtMinimumWidth()
    {
        QFETCH(QString, language);
        makeFixture();
        layout(true);
        f->container->get<AppI18n>().loadNow(language);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(900, 800));
        f->router().go(u"/"_qs);
        click(waitFor(w, u"railItem_mine"_qs));
        QVERIFY(waitFor(w, u"mineProfileCard"_qs));
        f->router().push(u"/mine/setting"_qs);
        QQuickItem* page = waitFor(w, u"settingPage"_qs);
        QVERIFY(page);
        QVERIFY(waitFor(w, u"settingSecure"_qs));
        QVERIFY(!w.find(u"settingCategories"_qs));
        QTRY_VERIFY(w.settled());
        const QStringList cut = cutTexts(page);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_qs)));
    }

    // The remembered accounts in the desktop pane of a window at its minimum width, in every
    // language: the card of the account in use keeps its name, account and state whole.
    void accountsWholeAtMinimumWidth_data() { addLanguageRows(); }
    void accountsWholeAtMinimumWidth()
    {
        QFETCH(QString, language);
        makeFixture();
        layout(true);
        f->container->get<AppI18n>().loadNow(language);
        SavedAccount first;
        first.user = f->session().state().user.value();
        first.authToken = u"demo-token-alice"_qs;
        first.usedAt = 1000;
        QVERIFY(await(f->container->get<SavedAccountsStore>().upsert(first)));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(900, 800));
        f->router().go(u"/"_qs);
        f->router().push(u"/mine/accounts"_qs);
        QQuickItem* card = waitFor(w, u"accountCard0"_qs);
        QVERIFY(card);
        QVERIFY(waitFor(w, u"accountAdd"_qs));
        QTRY_VERIFY(w.settled());
        const QStringList cut = cutTexts(card) + cutTexts(w.find(u"accountAdd"_qs));
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_qs)));
    }

    // Every page of the tab on a wide and a narrow window, with pictures of them when
    // VT_SCREENSHOT_DIR is set (in the language of VT_SCREENSHOT_LANG).
    void screens_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void screens()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Mine/"_qs));
        makeFixture();
        const bool wide = width > 900;
        layout(wide);
        SavedAccount bob;
        bob.user = UserInfo::fromJson({ { u"user_id"_qs, u"10902"_qs },
            { u"account"_qs, u"bob"_qs }, { u"realname"_qs, u"王磊"_qs } });
        QVERIFY(await(f->container->get<SavedAccountsStore>().upsert(bob)));
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(width));
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        const auto shoot = [&](const QString& name) {
            if (!dir.isEmpty()) {
                settledGrab(w.window).save(
                    dir + u"/mine-"_qs + name + u"-"_qs + QString::number(width) + u".png"_qs);
            }
        };
        f->router().go(u"/"_qs);
        click(waitFor(w, wide ? u"railItem_mine"_qs : u"tabButton_mine"_qs));
        QVERIFY(waitFor(w, u"mineProfileCard"_qs));
        shoot(u"tab"_qs);
        for (const auto& [location, item] : kMePages) {
            f->router().push(location);
            QVERIFY2(waitFor(w, item), qPrintable(location));
            shoot(location.mid(6).replace(u'/', u'-'));
        }
        if (wide) {
            f->router().push(u"/mine/setting"_qs);
            click(waitFor(w, u"settingCategory3"_qs));
            QTRY_VERIFY(w.find(u"settingHelp"_qs));
            shoot(u"setting-help"_qs);
        }
        f->router().push(u"/mine/setting/display"_qs);
        click(waitFor(w, u"settingLanguage"_qs));
        QVERIFY(openedPopup());
        shoot(u"language"_qs);
        answerDialog(w, 0);
    }

    // The me tab's pages on a 420 window in each language: no label or value cut (a long
    // title wraps or yields room, a long translation is worded to fit).
    void pagesWholeInEveryLanguage_data() { addLanguageRows(); }
    void pagesWholeInEveryLanguage()
    {
        QFETCH(QString, language);
        makeFixture();
        layout(false);
        f->container->get<AppI18n>().loadNow(language);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        for (const auto& [location, item] : kMePages) {
            f->router().go(location);
            QVERIFY2(waitFor(w, item), qPrintable(location));
            QTRY_VERIFY2_WITH_TIMEOUT(cutTexts(w.window.contentItem()).isEmpty(),
                qPrintable(cutTexts(w.window.contentItem()).join(u" | "_qs)), 2000);
        }
        // The help questions folded away too show whole, on as many lines as they take.
        f->router().go(u"/mine/doc"_qs);
        QVERIFY(waitFor(w, u"helpTopic1"_qs));
        for (int i = 0; QQuickItem* topic = w.find(u"helpTopic"_qs + QString::number(i)); ++i) {
            QCOMPARE(cutTexts(findItem(topic, u"helpTopicTitle"_qs)), QStringList());
        }
    }
};

VT_TEST_MAIN(TestMine)
#include "test_mine.moc"
