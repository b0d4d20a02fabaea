// Reports through the real composition: alice's engine against the demo backend, the
// repository, the sheet other features open (in a window, through the kit's dialogs) and the
// complaint page the route table builds.
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/net/api_exception.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "domain/report/report_repository.h"
#include "domain/report/report_target.h"
#include "features/people/user_detail_controller.h"
#include "features/report/report_form_controller.h"
#include "features/report/report_page_controller.h"
#include "features/report/report_reason_model.h"
#include "features/report/report_sheets.h"
#include "features/report/report_submitter.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

Q_DECLARE_METATYPE(vt::ReportReason)

namespace {

const char* const kSubmit = "/enterprise/report/submit";

// A plain item in a window of an engine over the fixture's container: what the sheet opens
// over, as a chat or profile page would be.
struct SheetHost {
    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem* root = nullptr;

    // `qml`: the root; the routed part of the main window for the screens.
    SheetHost(ServiceContainer& container, int width, const char* qml = "import QtQuick\nItem {}\n")
    {
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        container.attachTo(&engine);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(u"qrc:/test/Host.qml"_qs));
        root = qobject_cast<QQuickItem*>(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        window.resize(width, 800);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(width, 800));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    void screenshot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            settledGrab(window).save(dir + QLatin1Char('/') + name + u".png"_qs);
        }
    }
    ~SheetHost()
    {
        // Popups go with the window's content before the engine they were made in.
        qDeleteAll(window.contentItem()->childItems());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The named item under `start`, visible or not.
QQuickItem* findNearest(QQuickItem* start, const QString& name)
{
    QList<QQuickItem*> queue { start };
    while (!queue.isEmpty()) {
        QQuickItem* item = queue.takeFirst();
        if (item->objectName() == name) {
            return item;
        }
        queue << item->childItems();
    }
    return nullptr;
}

} // namespace

class TestReport : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;
    int relogins = 0;

    ReportRepository& repository() { return f->container->get<ReportRepository>(); }

    // Opens the sheet for `target` over `host`; `result` is set when it closes. Answers the
    // sheet's item once it is fully open.
    QQuickItem* openSheet(SheetHost& host, const ReportTarget& target, std::optional<bool>& result,
        const QString& titleKey = {})
    {
        Dialogs& dialogs = f->container->get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);
        spawn(
            nullptr,
            [](ReportSheets& sheets, QQuickItem* over, ReportTarget t, QString key,
                std::optional<bool>& out) -> QCoro::Task<> {
                out = co_await sheets.showReportSheet(over, std::move(t), std::move(key));
            }(f->container->get<ReportSheets>(), host.root, target, titleKey, result),
            u"[test]"_qs);
        if (opened.isEmpty() && !opened.wait(5000)) {
            return nullptr;
        }
        QObject* popup = opened.at(0).at(0).value<QObject*>();
        if (!QTest::qWaitFor([&] { return popup->property("opened").toBool(); }, 5000)) {
            return nullptr;
        }
        return popup->property("contentObject").value<QQuickItem*>();
    }

    static ReportFormController* formOf(QQuickItem* sheet)
    {
        return sheet
            ? qobject_cast<ReportFormController*>(sheet->property("controller").value<QObject*>())
            : nullptr;
    }

    // Sends an advertising report about the platform; `result` is set when it is answered.
    void submitPlatformReport(std::optional<ReportSubmitResult>& result)
    {
        spawn(
            nullptr,
            [](ReportSubmitter& submitter,
                std::optional<ReportSubmitResult>& out) -> QCoro::Task<> {
                out = co_await submitter.submit(
                    nullptr, {}, ReportReason::ad, ReportTarget::platform());
            }(f->container->get<ReportSubmitter>(), result),
            u"[test]"_qs);
    }

    // Lets the success check run out on the engine's clock.
    void finishSuccessCheck(const std::optional<bool>& result)
    {
        advanceUntil(
            *f->clock, [&result] { return result.has_value(); }, Dialogs::kSuccessCheckMs, 100);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->start();
        relogins = 0;
        QObject::connect(&f->container->get<NoticeBus>(), &NoticeBus::noticePosted,
            &f->container->get<NoticeBus>(), [this](const AppNotice& n) {
                relogins += std::holds_alternative<ReloginNotice>(n) ? 1 : 0;
            });
    }
    void cleanup() { f.reset(); }

    // The targets and what each sends: every key present, a user id of digits as a number,
    // a group id always as text, the detail trimmed.
    void body_data()
    {
        QTest::addColumn<ReportTarget>("target");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<ReportReason>("reason");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("platform") << ReportTarget::platform() << u"  spam everywhere \n"_qs
                                  << ReportReason::other
                                  << QByteArray(R"({"to_user":"","msg_id":"","server_id":0,
                                        "group_id":"","reason":"other",
                                        "detail":"spam everywhere","scene":"about"})");
        QTest::newRow("profile, digits")
            << ReportTarget::user(ReportScene::profile, u"10002"_qs, u"王博"_qs) << u"   "_qs
            << ReportReason::harass
            << QByteArray(R"({"to_user":10002,"msg_id":"","server_id":0,"group_id":"",
                   "reason":"harass","detail":"","scene":"profile"})");
        QTest::newRow("chat, letters")
            << ReportTarget::user(ReportScene::chat, u"u-42x"_qs, u"Bob"_qs) << u"x"_qs
            << ReportReason::ad
            << QByteArray(R"({"to_user":"u-42x","msg_id":"","server_id":0,"group_id":"",
                   "reason":"ad","detail":"x","scene":"chat"})");
        QTest::newRow("group, numeric id")
            << ReportTarget::group(u"20001"_qs, u"周末爬山"_qs) << QString() << ReportReason::porn
            << QByteArray(R"({"to_user":"","msg_id":"","server_id":0,"group_id":"20001",
                   "reason":"porn","detail":"","scene":"group"})");
        QTest::newRow("message in a group")
            << ReportTarget::message(
                   u"20001"_qs, u"m-77"_qs, u"buy now"_qs, 9001, u"10003"_qs, u"Carol"_qs)
            << u"fraud link"_qs << ReportReason::fraud
            << QByteArray(R"({"to_user":10003,"msg_id":"m-77","server_id":9001,
                   "group_id":"20001","reason":"fraud","detail":"fraud link",
                   "scene":"message"})");
    }
    void body()
    {
        QFETCH(ReportTarget, target);
        QFETCH(QString, detail);
        QFETCH(ReportReason, reason);
        QFETCH(QByteArray, expected);
        const ReportOutcome outcome = vt::test::await(repository().submit(target, detail, reason));
        QCOMPARE(outcome.kind, ReportOutcome::Kind::accepted);
        QCOMPARE(f->requests(kSubmit), 1);
        const QJsonObject sent = f->lastBody(kSubmit);
        const QJsonObject want = QJsonDocument::fromJson(expected).object();
        QVERIFY(!want.isEmpty());
        QCOMPARE(sent.keys(), want.keys());
        for (const QString& key : want.keys()) {
            // Types matter: a number is not its text.
            QCOMPARE(sent.value(key).type(), want.value(key).type());
            QCOMPARE(sent.value(key), want.value(key));
        }
    }

    // What counts as a target, and the line the forms show for it.
    void targetLine()
    {
        QVERIFY(!ReportTarget::platform().hasTarget());
        ReportTarget onlyTexts;
        onlyTexts.name = u"x"_qs;
        onlyTexts.preview = u"y"_qs;
        QVERIFY(!onlyTexts.hasTarget());
        ReportTarget byServerId;
        byServerId.serverId = 1;
        QVERIFY(byServerId.hasTarget());

        ReportSubmitter& submitter = f->container->get<ReportSubmitter>();
        AppI18n& i18n = f->container->get<AppI18n>();
        // The lead and the name joined as the language joins a label and its value.
        const auto joined = [&i18n](const QString& lead, const QString& value) {
            return i18n.t(
                u"common.labelValue"_qs, { { u"label"_qs, lead }, { u"value"_qs, value } });
        };
        const struct {
            ReportTarget target;
            QString line;
        } cases[] = {
            { ReportTarget::group(u"20001"_qs, {}),
                joined(f->tr("report.targetGroup"), u"20001"_qs) },
            { ReportTarget::group(u"20001"_qs, u"周末爬山"_qs),
                joined(f->tr("report.targetGroup"), u"周末爬山"_qs) },
            { ReportTarget::user(ReportScene::profile, u"7"_qs, u"Ann"_qs),
                joined(f->tr("report.target"), u"Ann"_qs) },
            { ReportTarget::user(ReportScene::chat, u"7"_qs, {}),
                joined(f->tr("report.target"), f->tr("report.targetUnknown")) },
            // A name from outside: one line, no direction controls, cut.
            { ReportTarget::user(ReportScene::chat, u"7"_qs,
                  QStringLiteral("Ann\nLee\u202E\u200B") + QString(10000, u'e')),
                joined(f->tr("report.target"), u"Ann Lee"_qs + QString(57, u'e') + u"…"_qs) },
            { ReportTarget::group(QString(10000, u'9'), {}),
                joined(f->tr("report.targetGroup"), QString(64, u'9') + u"…"_qs) },
        };
        if (i18n.code() == u"en") {
            QCOMPARE(cases[2].line, u"Reporting: Ann"_qs);
        }
        for (const auto& c : cases) {
            ReportFormController form(submitter, i18n, c.target, {});
            QCOMPARE(form.targetLine(), c.line);
            QCOMPARE(form.title(), f->tr("report.title"));
        }
    }

    // The reasons in their order; a tap moves the check; the detail stops at 500.
    void form()
    {
        ReportFormController form(f->container->get<ReportSubmitter>(),
            f->container->get<AppI18n>(), ReportTarget::platform(), u"chat.complaint"_qs);
        QAbstractItemModelTester tester(form.reasons());
        QCOMPARE(form.title(), f->tr("chat.complaint"));
        QCOMPARE(form.reasons()->rowCount(), 5);
        const char* const codes[] = { "ad", "porn", "fraud", "harass", "other" };
        for (int row = 0; row < 5; ++row) {
            const QModelIndex at = form.reasons()->index(row);
            QCOMPARE(at.data(ReportReasonModel::CodeRole).toString(), QLatin1String(codes[row]));
            QVERIFY(!at.data(ReportReasonModel::LabelRole).toString().isEmpty());
        }
        QVERIFY(!form.canSubmit());
        // Without a reason nothing is sent.
        vt::test::await(form.submitNow(nullptr));
        QCOMPARE(f->requests(kSubmit), 0);
        form.choose(1);
        form.choose(3);
        QVERIFY(form.canSubmit());
        QCOMPARE(form.chosen(), 3);
        QVERIFY(!form.reasons()->index(1).data(ReportReasonModel::ChosenRole).toBool());
        QVERIFY(form.reasons()->index(3).data(ReportReasonModel::ChosenRole).toBool());
        form.setDetail(QString(600, u'a'));
        QCOMPARE(form.detail().size(), 500);
    }

    // Refusals and failures: the duplicate's own text, the server's text for a code of its
    // own, a network failure's message; the form stays filled in each time.
    void refusals_data()
    {
        QTest::addColumn<int>("script"); // 0: the demo's own duplicate; else a scripted reply
        QTest::addColumn<QString>("toastKey");
        QTest::addColumn<QString>("toastText");
        QTest::newRow("duplicate") << 0 << u"report.errDuplicate"_qs << QString();
        QTest::newRow("other code") << 4999 << QString() << u"举报服务维护中"_qs;
        QTest::newRow("server error") << 500 << QString() << ServerException::defaultMessage();
    }
    void refusals()
    {
        QFETCH(int, script);
        QFETCH(QString, toastKey);
        QFETCH(QString, toastText);
        const QString expected = toastKey.isEmpty() ? toastText : f->tr(toastKey.toLatin1());
        const ReportTarget target = ReportTarget::user(ReportScene::chat, u"10002"_qs, u"王博"_qs);
        if (script == 0) {
            const ReportOutcome first
                = vt::test::await(repository().submit(target, {}, ReportReason::ad));
            QCOMPARE(first.kind, ReportOutcome::Kind::accepted);
        } else if (script == 500) {
            f->demo.loopback().queueReply(kSubmit, ScriptedReply::json({}, 500));
        } else {
            f->demo.loopback().queueReply(
                kSubmit, ScriptedReply::envelope(script, {}, u"举报服务维护中"_qs));
        }
        ReportFormController form(
            f->container->get<ReportSubmitter>(), f->container->get<AppI18n>(), target, {});
        QSignalSpy finished(&form, &ReportFormController::finished);
        form.choose(0);
        form.setDetail(u"again"_qs);
        f->toasts.clear();
        vt::test::await(form.submitNow(nullptr));
        QTRY_COMPARE(f->toasts, QStringList { expected });
        QCOMPARE(relogins, 0);
        QCOMPARE(finished.count(), 0);
        QVERIFY(!form.busy());
        QCOMPARE(form.chosen(), 0);
        QCOMPARE(form.detail(), u"again"_qs);
        QVERIFY(form.canSubmit());
    }

    // The outcome of each refusal code, and a session-ending error asks for a sign-in.
    void outcomes()
    {
        const struct {
            qint64 code;
            const char* key;
        } codes[] = { { 4101, "report.errBadParam" }, { 4102, "report.errSelf" },
            { 4103, "report.errDuplicate" }, { 4104, "report.errTooMany" },
            { 4105, "report.errNotMine" }, { 4106, "report.errGone" }, { 4100, "" } };
        for (const auto& c : codes) {
            const ReportOutcome o
                = ReportOutcome::fromApiException(BusinessException(c.code, u"text"_qs));
            QCOMPARE(o.kind, ReportOutcome::Kind::rejected);
            QCOMPARE(o.key, QLatin1String(c.key));
            QCOMPARE(o.message, u"text"_qs);
        }
        const ReportOutcome expired = ReportOutcome::fromApiException(SessionExpiredException());
        QCOMPARE(expired.kind, ReportOutcome::Kind::unavailable);
        QVERIFY(expired.needsRelogin);
        const ReportOutcome offline
            = ReportOutcome::fromApiException(NetworkUnavailableException());
        QVERIFY(!offline.needsRelogin);
    }

    // The sheet in a window: disabled until a reason is tapped, an accepted report closes it
    // with true after the success check, cancel gives false.
    void sheetSendsAndCancels()
    {
        SheetHost host(*f->container, 420);
        std::optional<bool> result;
        const ReportTarget target = ReportTarget::message(
            u"20001"_qs, u"m-1"_qs, u"a line of the message"_qs, 42, u"10003"_qs, u"Carol"_qs);
        QQuickItem* sheet = openSheet(host, target, result);
        ReportFormController* form = formOf(sheet);
        QVERIFY(form);
        QCOMPARE(form->target(), target);
        QQuickItem* submit = findNearest(sheet, u"report-submit"_qs);
        QVERIFY(submit);
        QVERIFY(!submit->isEnabled());
        QVERIFY(findNearest(sheet, u"reportPreview"_qs)->isVisible());
        click(findNearest(sheet, u"reportReason2"_qs));
        QTRY_COMPARE(form->chosen(), 2);
        QVERIFY(submit->isEnabled());
        form->setDetail(u"  see the link  "_qs);
        click(submit);
        QTRY_COMPARE(f->requests(kSubmit), 1);
        QCOMPARE(f->lastBody(kSubmit).value(u"detail").toString(), u"see the link"_qs);
        QCOMPARE(f->lastBody(kSubmit).value(u"reason").toString(), u"fraud"_qs);
        QTRY_VERIFY(f->container->get<Dialogs>().currentPopup() != nullptr
            && f->container->get<Dialogs>().currentPopup()->property("caption").isValid());
        QVERIFY(!result);
        finishSuccessCheck(result);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, true);

        std::optional<bool> cancelled;
        sheet = openSheet(
            host, ReportTarget::group(u"20001"_qs, {}), cancelled, u"chat.complaint"_qs);
        QVERIFY(sheet);
        click(findNearest(sheet, u"reportCancel"_qs));
        QTRY_VERIFY(cancelled.has_value());
        QCOMPARE(*cancelled, false);
        QCOMPARE(f->requests(kSubmit), 1);
    }

    // A duplicate keeps the sheet open and filled in; the session ending closes it with
    // false, asks for a new sign-in once and toasts nothing.
    void sheetRefusedThenSignedOut()
    {
        SheetHost host(*f->container, 1280);
        const ReportTarget target
            = ReportTarget::user(ReportScene::profile, u"10002"_qs, u"王博"_qs);
        QCOMPARE(vt::test::await(repository().submit(target, {}, ReportReason::ad)).kind,
            ReportOutcome::Kind::accepted);
        std::optional<bool> result;
        QQuickItem* sheet = openSheet(host, target, result);
        ReportFormController* form = formOf(sheet);
        QVERIFY(form);
        // The sheet fits the 800-high window: submit is in sight without scrolling.
        QQuickItem* submit = findNearest(sheet, u"report-submit"_qs);
        QTRY_VERIFY(submit->height() > 0
            && submit->mapRectToScene(submit->boundingRect()).bottom() <= 800
            && submit->mapRectToScene(submit->boundingRect()).top() >= 0);
        form->choose(0);
        form->setDetail(u"still there"_qs);
        f->toasts.clear();
        click(findNearest(sheet, u"report-submit"_qs));
        QTRY_COMPARE(f->toasts, QStringList { f->tr("report.errDuplicate") });
        QTRY_VERIFY(!form->busy());
        QVERIFY(!result);
        QCOMPARE(form->detail(), u"still there"_qs);
        QCOMPARE(form->chosen(), 0);

        f->toasts.clear();
        f->demo.loopback().queueReply(kSubmit, ScriptedReply::envelope(-1, {}, u"登录已过期"_qs));
        click(findNearest(sheet, u"report-submit"_qs));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, false);
        QCOMPARE(relogins, 1);
        QCOMPARE(f->toasts, QStringList());
    }

    // A session-ending reply to a request made with an earlier account's token only shows
    // its text: the session held now stays.
    void staleSessionOnlyToasts()
    {
        auto expired = ScriptedReply::envelope(-1, {}, u"登录已过期"_qs);
        expired.delayMs = 300;
        f->demo.loopback().queueReply(kSubmit, expired);
        std::optional<ReportSubmitResult> result;
        submitPlatformReport(result);
        QTRY_COMPARE(f->requests(kSubmit), 1);
        QVERIFY(vt::test::await(f->prefs->saveAuthToken(u"demo-token-other"_qs)));
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, ReportSubmitResult::needsRelogin);
        QTRY_COMPARE(f->toasts, QStringList { u"登录已过期"_qs });
        QCOMPARE(relogins, 0);
    }

    // Everything goes while a report travels: its failure is not shown through what went.
    void engineGoesWhileAReportTravels()
    {
        auto held = ScriptedReply::envelope(0, {});
        held.delayMs = 1000;
        f->demo.loopback().queueReply(kSubmit, held);
        std::optional<ReportSubmitResult> result;
        submitPlatformReport(result);
        QTRY_COMPARE(f->requests(kSubmit), 1);
        f.reset();
        QTRY_VERIFY(result.has_value());
        QCOMPARE(*result, ReportSubmitResult::failed);
    }

    // The complaint page the route table builds: no target block, the complaint title, and
    // an accepted report leaves the page.
    void complaintPage()
    {
        const int depth = f->router().depth();
        auto* controller = f->open<ReportPageController>(u"/mine/about/complaint"_qs);
        QVERIFY(controller);
        ReportFormController* page = controller->form();
        QVERIFY(!page->hasTarget());
        QCOMPARE(page->title(), f->tr("chat.complaint"));
        page->choose(4);
        page->setDetail(u"the app"_qs);
        QSignalSpy finished(page, &ReportFormController::finished);
        spawn(page->submitNow(nullptr), u"[test]"_qs);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toBool(), true);
        QCOMPARE(f->router().depth(), depth);
        const QJsonObject sent = f->lastBody(kSubmit);
        QCOMPARE(sent.value(u"scene").toString(), u"about"_qs);
        QCOMPARE(sent.value(u"to_user"), QJsonValue(u""_qs));
    }

    // The sheet and the complaint page on screen, framed on a wide desktop window and alone
    // on a narrow one (VT_SCREENSHOT_DIR keeps pictures of them).
    void screens_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void screens()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Report/"_qs));
        const bool wide = width > 900;
        f->container->get<DesktopFlags>().setFeatures(wide);
        f->container->get<DesktopFlags>().setShell(wide);
        f->router().go(u"/"_qs);
        SheetHost host(
            *f->container, width, "import QtQuick\nimport Vantorell.Shell\nRootApp {}\n");
        const QString suffix = u"-"_qs + QString::number(width);

        f->router().push(u"/mine/about/complaint"_qs);
        QQuickItem* page = nullptr;
        QTRY_VERIFY((page = findNearest(host.root, u"report-detail"_qs)) && page->isVisible());
        QVERIFY(!findNearest(host.root, u"reportTargetBlock"_qs)->isVisible());
        host.screenshot(u"report-page"_qs + suffix);

        std::optional<bool> result;
        QQuickItem* sheet = openSheet(host,
            ReportTarget::message(u"20001"_qs, u"m-1"_qs,
                u"周末一起去爬山吗？我们八点在地铁站集合，记得带水和午饭。"_qs, 42, u"10003"_qs,
                u"李雷"_qs),
            result);
        QVERIFY(sheet);
        formOf(sheet)->choose(3);
        host.screenshot(u"report-sheet"_qs + suffix);
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, QVariant(false)));
        QTRY_VERIFY(result.has_value());
    }
};

VT_TEST_MAIN(TestReport)
#include "test_report.moc"
