// The group card, its management sheet, the group notice page and the add-members page
// through the real composition: alice's engine against the demo backend, each controller built
// by the factory or route the app uses, and the pages themselves in a window.
#include "core/util/service_container.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"
#include "test_text.h"

#include "composition/chat_pages.h"
#include "core/i18n/app_i18n.h"
#include "data/model/contact.h"
#include "data/repo/conversation_repository.h"
#include "domain/contacts/friend_pick_model.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/group_card_rules.h"
#include "domain/group_admin/group_picker_results.h"
#include "features/group_card/group_card_controller.h"
#include "features/group_card/group_member_picker_controller.h"
#include "features/group_card/group_notice_controller.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

std::optional<Conversation> stored(ServiceContainer& c, const QString& id)
{
    return vt::test::await(c.get<ConversationRepository>().find(id));
}

QStringList ids(const FriendPickModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        out << model.data(model.index(row), FriendPickModel::IdRole).toString();
    }
    return out;
}

// The card alone, in the width of the desktop information panel (300) or phone-wide.
const QByteArray kCardHarness = R"(
import QtQuick
import Vantorell.Ui
import Vantorell.GroupCard
Rectangle {
    id: harness
    required property GroupCardController cardController
    property bool narrow: false
    color: "#EDEDED"
    Item {
        objectName: "cardScope"
        Rpx.scope: true
        Rpx.reportedWidth: width
        width: harness.narrow ? harness.width : 300
        height: harness.height
        GroupCard {
            objectName: "groupCard"
            y: 20
            controller: harness.cardController
        }
    }
}
)";

// A routed page alone in the width of the desktop frame's pane (500) or phone-wide.
const QByteArray kPageHarness = R"(
import QtQuick
import Vantorell.Ui
import Vantorell.GroupCard
Rectangle {
    id: harness
    required property QtObject pageController
    required property string kind
    property bool narrow: false
    color: "#F5F5F5"
    Item {
        Rpx.scope: true
        Rpx.reportedWidth: width
        width: harness.narrow ? harness.width : 500
        height: harness.height
        Loader {
            anchors.fill: parent
            sourceComponent: harness.kind === "notice" ? notice : picker
        }
    }
    Component {
        id: notice
        GroupNoticePage { controller: harness.pageController as GroupNoticeController }
    }
    Component {
        id: picker
        GroupMemberPickerPage {
            controller: harness.pageController as GroupMemberPickerController
        }
    }
}
)";

} // namespace

class TestGroupCard : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;

    // The card of the seed group once its stored row is known.
    GroupCardController* card(QObject* owner)
    {
        auto* c = makeGroupCardController(*f->container, productGroup, owner);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(c->known(), 10000); }();
        return c;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->start();
    }
    void cleanup() { f.reset(); }

    // Which optional rows show, by stored settings and rank.
    void cardRows_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("manager");
        QTest::addColumn<bool>("qrCode");
        QTest::addColumn<bool>("management");
        QTest::addColumn<QString>("auth");
        QTest::newRow("invite number 1, owner")
            << QByteArray(R"({"setting": {"invite": 1}})") << true << false << true << true << "1";
        QTest::newRow("invite text 1, manager") << QByteArray(R"({"setting": {"invite": "1"}})")
                                                << false << true << true << true << "1";
        QTest::newRow("invite 0, member") << QByteArray(R"({"setting": {"invite": "0"}})") << false
                                          << false << false << false << "0";
        QTest::newRow("invite true") << QByteArray(R"({"setting": {"invite": "true"}})") << false
                                     << false << false << false << "0";
        QTest::newRow("invite boolean") << QByteArray(R"({"setting": {"invite": true}})") << false
                                        << false << false << false << "0";
        QTest::newRow("no invite")
            << QByteArray(R"({"setting": {"nospeak": 1}})") << true << true << false << true << "1";
        QTest::newRow("setting not a map")
            << QByteArray(R"({"setting": "invite"})") << false << false << false << false << "0";
        QTest::newRow("no extra") << QByteArray("{}") << false << false << false << false << "0";
    }
    void cardRows()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, owner);
        QFETCH(bool, manager);
        QFETCH(bool, qrCode);
        QFETCH(bool, management);
        QFETCH(QString, auth);
        const GroupCardRows rows
            = groupCardRowsOf(QJsonDocument::fromJson(extra).object(), owner, manager);
        QCOMPARE(rows.qrCode, qrCode);
        QCOMPARE(rows.management, management);
        QCOMPARE(rows.noticeAuth, auth);
    }

    // The sheet's reading and writing of the settings map.
    void settingValues()
    {
        QCOMPARE(groupNoSpeakOf(obj(R"({"nospeak": 2})")), 2);
        QCOMPARE(groupNoSpeakOf(obj(R"({"nospeak": "2"})")), 2);
        QCOMPARE(groupNoSpeakOf(obj(R"({"nospeak": "x"})")), 0);
        QCOMPARE(groupNoSpeakOf(obj("{}")), 0);

        const QJsonObject stored = obj(R"({"manage": 1, "invite": true, "nospeak": 2, "x": 7})");
        const QJsonObject on = withGroupSwitch(stored, u"invite"_qs, true);
        QCOMPARE(on.value(u"invite"_qs), QJsonValue(u"1"_qs));
        QCOMPARE(on.value(u"manage"_qs), QJsonValue(1)); // untouched keys keep their type
        QCOMPARE(on.value(u"x"_qs), QJsonValue(7));
        QCOMPARE(
            withGroupSwitch(stored, u"manage"_qs, false).value(u"manage"_qs), QJsonValue(u"0"_qs));
        QCOMPARE(withGroupNoSpeak(stored, 1).value(u"nospeak"_qs), QJsonValue(u"1"_qs));
        QCOMPARE(withGroupNoSpeak(stored, -1).value(u"nospeak"_qs), QJsonValue(u"0"_qs));
        QVERIFY(groupSettingOn(obj(R"({"history": "1"})"), u"history"_qs));
        QVERIFY(!groupSettingOn(obj(R"({"history": 2})"), u"history"_qs));
    }

    // The card follows the stored group: name, notice, the QR row by "invite", management only
    // for owners and managers.
    void cardShowsStoredGroup()
    {
        QObject owner;
        GroupCardController* c = card(&owner);
        QCOMPARE(c->name(), u"产品小组"_qs);
        QCOMPARE(c->notice(), u"每周五下午三点例会"_qs);
        QVERIFY(c->showQrCode());
        QVERIFY(!c->showManagement());
        c->setPermissions(false, true);
        QVERIFY(c->showManagement());
        c->setPermissions(true, false);
        QVERIFY(c->showManagement());
    }

    // Saving posts the id and the whole setting map (stored keys kept, numbers as stored), and
    // the next sheet starts from the saved values.
    void saveSettings()
    {
        QObject owner;
        GroupCardController* c = card(&owner);
        c->setPermissions(true, false);

        // Unchanged: the stored map goes out as it is.
        c->beginSettings();
        const QJsonObject before = c->draft();
        QSignalSpy saved(c, &GroupCardController::settingsSaved);
        c->saveSettings();
        QVERIFY(saved.wait(10000));
        QJsonObject body = f->lastBody("/enterprise/group/groupSetting");
        QCOMPARE(body.value(u"id"_qs).toString(), productGroup);
        QCOMPARE(body.value(u"setting"_qs).toObject(), before);

        // A switch on, the speaking rule to managers.
        c->beginSettings();
        c->setDraftSwitch(u"history"_qs, true);
        c->setDraftNoSpeak(1);
        QCOMPARE(c->draftSwitches().value(u"history"_qs).toBool(), true);
        c->saveSettings();
        QVERIFY(c->savingSettings()); // the row is disabled while the request runs
        QVERIFY(saved.wait(10000));
        body = f->lastBody("/enterprise/group/groupSetting");
        const QJsonObject sent = body.value(u"setting"_qs).toObject();
        QCOMPARE(sent.value(u"history"_qs), QJsonValue(u"1"_qs));
        QCOMPARE(sent.value(u"nospeak"_qs), QJsonValue(u"1"_qs));
        for (auto it = before.begin(); it != before.end(); ++it) {
            QVERIFY2(sent.contains(it.key()), qPrintable(it.key()));
        }

        // Reopening the sheet shows the saved values.
        QTRY_VERIFY_WITH_TIMEOUT(
            groupSettingOf(stored(*f->container, productGroup)->extra()) == sent, 10000);
        QTRY_VERIFY(c->showQrCode() == groupSettingOn(sent, u"invite"_qs));
        c->beginSettings();
        QCOMPARE(c->draftNoSpeak(), 1);
        QCOMPARE(c->draftSwitches().value(u"history"_qs).toBool(), true);
        QCOMPARE(c->draft(), sent);

        // Cancelling discards the copy and sends nothing.
        const int posts = f->requests("/enterprise/group/groupSetting");
        c->beginSettings();
        c->setDraftSwitch(u"invite"_qs, false);
        c->discardSettings();
        negativeCheckPause(50); // proves a discarded draft posts nothing
        QCOMPARE(f->requests("/enterprise/group/groupSetting"), posts);
    }

    // Renaming sends the trimmed name; the card follows the stored row. Empty sends nothing.
    void rename()
    {
        QObject owner;
        GroupCardController* c = card(&owner);
        c->rename(u"   "_qs);
        c->rename(QString());
        negativeCheckPause(50); // proves an empty name posts nothing
        QCOMPARE(f->requests("/enterprise/group/editGroupName"), 0);

        QSignalSpy renamed(c, &GroupCardController::renamed);
        c->rename(u"  周会小组 "_qs);
        QVERIFY(c->renaming()); // the row is disabled while the request runs
        c->rename(u"second tap"_qs);
        QVERIFY(renamed.wait(10000));
        QCOMPARE(f->requests("/enterprise/group/editGroupName"), 1);
        const QJsonObject body = f->lastBody("/enterprise/group/editGroupName");
        QCOMPARE(body.value(u"id"_qs).toString(), productGroup);
        QCOMPARE(body.value(u"displayName"_qs).toString(), u"周会小组"_qs);
        QTRY_COMPARE(c->name(), u"周会小组"_qs);
    }

    // The notice entry opens the page with the rank's "auth"; the QR row is a seam for now.
    void cardNavigation()
    {
        QObject owner;
        GroupCardController* c = card(&owner);
        c->openNotice();
        QCOMPARE(f->top(), u"/message/group/notice?id=group-1&auth=0"_qs);
        f->router().pop();
        c->setPermissions(false, true);
        c->openNotice();
        QCOMPARE(f->top(), u"/message/group/notice?id=group-1&auth=1"_qs);
        f->router().pop();
        c->openQrCode();
        QCOMPARE(f->top(), u"/index/qrcode?group_id=group-1"_qs);
    }

    // The notice page: read only without auth 1; with it, saving sends the trimmed text,
    // updates the stored copy (other extra keys kept), toasts and closes.
    void noticePage()
    {
        auto* readOnly
            = f->open<GroupNoticeController>(u"/message/group/notice?id=group-1&auth=0"_qs);
        QVERIFY(readOnly);
        QVERIFY(!readOnly->editable());
        QTRY_VERIFY(!readOnly->loading());
        QCOMPARE(readOnly->notice(), u"每周五下午三点例会"_qs);
        readOnly->save(u"changed"_qs);
        negativeCheckPause(50); // proves a read-only page posts nothing
        QCOMPARE(f->requests("/enterprise/group/setNotice"), 0);
        f->router().pop();

        auto* unknown = f->open<GroupNoticeController>(u"/message/group/notice?id=nope&auth=1"_qs);
        QTRY_VERIFY(!unknown->loading());
        QCOMPARE(unknown->notice(), QString());
        f->router().pop();

        const QJsonObject setting = groupSettingOf(stored(*f->container, productGroup)->extra());
        const int depth = f->router().depth();
        auto* page = f->open<GroupNoticeController>(u"/message/group/notice?id=group-1&auth=1"_qs);
        QVERIFY(page->editable());
        QTRY_VERIFY(!page->loading());
        QSignalSpy finished(page, &GroupNoticeController::saveFinished);
        page->save(u"  下周一例会改到十点  "_qs);
        page->save(u"second tap"_qs); // ignored while the first runs
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(f->requests("/enterprise/group/setNotice"), 1);
        const QJsonObject body = f->lastBody("/enterprise/group/setNotice");
        QCOMPARE(body.value(u"id"_qs).toString(), productGroup);
        QCOMPARE(body.value(u"notice"_qs).toString(), u"下周一例会改到十点"_qs);
        const QJsonObject extra = stored(*f->container, productGroup)->extra();
        QCOMPARE(groupNoticeOf(extra), u"下周一例会改到十点"_qs);
        QCOMPARE(groupSettingOf(extra), setting);
        QCOMPARE(f->toasts.value(f->toasts.size() - 1), f->tr("common.saveOk"));
        QCOMPARE(f->router().depth(), depth);

        // Blanks only clear the notice.
        auto* again = f->open<GroupNoticeController>(u"/message/group/notice?id=group-1&auth=1"_qs);
        QTRY_VERIFY(!again->loading());
        QSignalSpy cleared(again, &GroupNoticeController::saveFinished);
        again->save(u"   "_qs);
        QVERIFY(cleared.wait(10000));
        QCOMPARE(
            f->lastBody("/enterprise/group/setNotice").value(u"notice"_qs).toString(), QString());
        QCOMPARE(groupNoticeOf(stored(*f->container, productGroup)->extra()), QString());
    }

    // The picker offers friends who are not members; ticks survive searching; completing sends
    // them in the order ticked and reports true; going back reports false.
    void memberPicker()
    {
        // Every friend of alice is in the seed group already.
        auto* full
            = f->open<GroupMemberPickerController>(u"/message/group/addUser?group_id=group-1"_qs);
        QVERIFY(full);
        QTRY_VERIFY_WITH_TIMEOUT(!full->loading(), 10000);
        QAbstractItemModelTester tester(
            full->candidates(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(full->candidates()->rowCount(), 0);
        QSignalSpy results(&f->container->get<GroupPickerResults>(), &GroupPickerResults::closed);
        full->goBack();
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.first().value(1).toBool(), false);

        // A group of alice and dave: both her friends are offered, by index letter.
        const QString group
            = vt::test::await(f->container->get<GroupAdminRepository>().createGroup({ dave }));
        QVERIFY(!group.isEmpty());
        auto* picker
            = f->open<GroupMemberPickerController>(u"/message/group/addUser?group_id="_qs + group);
        QTRY_VERIFY_WITH_TIMEOUT(!picker->loading(), 10000);
        QTRY_COMPARE(ids(*picker->candidates()), (QStringList { carol, bob }));
        QVERIFY(!picker->canComplete());
        picker->toggle(bob);
        QVERIFY(picker->canComplete());
        QCOMPARE(picker->pickedCount(), 1);
        picker->toggle(bob);
        QVERIFY(!picker->canComplete()); // unticking the last one
        QCOMPARE(picker->pickedCount(), 0);
        picker->toggle(carol);
        picker->toggle(bob);
        picker->setKeyword(u"likaluo"_qs);
        QCOMPARE(ids(*picker->candidates()), QStringList { carol });
        QCOMPARE(picker->picked(), (QStringList { carol, bob })); // bob hidden, still ticked
        results.clear();
        QSignalSpy finished(picker, &GroupMemberPickerController::submitFinished);
        picker->submit();
        QVERIFY(!picker->canComplete()); // disabled while the request runs
        picker->submit();
        QVERIFY(finished.wait(10000));
        QCOMPARE(finished.first().first().toBool(), true);
        QCOMPARE(f->requests("/enterprise/group/addGroupUser"), 1);
        const QJsonObject body = f->lastBody("/enterprise/group/addGroupUser");
        QCOMPARE(body.value(u"id"_qs).toString(), group);
        QCOMPARE(body.value(u"user_ids"_qs).toArray(), (QJsonArray { carol, bob }));
        QCOMPARE(results.count(), 1);
        QCOMPARE(results.first().value(0).toString(), group);
        QCOMPARE(results.first().value(1).toBool(), true);

        // Carol is a member now: nobody left to offer.
        auto* after
            = f->open<GroupMemberPickerController>(u"/message/group/addUser?group_id="_qs + group);
        QTRY_VERIFY_WITH_TIMEOUT(!after->loading(), 10000);
        QCOMPARE(after->candidates()->rowCount(), 0);
    }
    // The card, its sheet, the notice page and the picker on screen, in the desktop widths
    // and narrow: they load without errors, and the sheet's save posts what it shows.
    void screens_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("desktop") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void screens()
    {
        QFETCH(int, width);
        const QString lang = qEnvironmentVariable("VT_SCREENSHOT_LANG", u"en"_qs);
        const QString tag = lang + u"_"_qs + QString::number(width);
        QObject owner;
        GroupCardController* c = card(&owner);
        c->setPermissions(true, false);
        {
            ScreenWindow w(*f->container);
            QVERIFY(w.show(kCardHarness, width,
                { { u"cardController"_qs, QVariant::fromValue<QObject*>(c) },
                    { u"narrow"_qs, width < 500 } }));
            QTRY_VERIFY(w.find(u"groupCardManagement"_qs));
            QVERIFY(w.find(u"groupCardQrCode"_qs));
            w.screenshot(u"group_card_"_qs + tag);
            QQuickItem* cardItem = w.find(u"groupCard"_qs);
            QVERIFY(cardItem);
            c->openSettings(cardItem);
            QTRY_VERIFY(w.find(u"groupSettingsSave"_qs));
            QTRY_VERIFY(w.find(u"groupSetting_invite"_qs));
            QCOMPARE(w.find(u"groupSetting_invite"_qs)->property("checked").toBool(),
                c->draftSwitches().value(u"invite"_qs).toBool());
            w.screenshot(u"group_settings_"_qs + tag);
            QSignalSpy saved(c, &GroupCardController::settingsSaved);
            QQuickItem* save = w.find(u"groupSettingsSave"_qs);
            QVERIFY(QMetaObject::invokeMethod(save, "clicked"));
            QVERIFY(saved.wait(10000));
        }
        {
            auto* notice
                = f->open<GroupNoticeController>(u"/message/group/notice?id=group-1&auth=1"_qs);
            QTRY_VERIFY(!notice->loading());
            ScreenWindow w(*f->container);
            QVERIFY(w.show(kPageHarness, width,
                { { u"pageController"_qs, QVariant::fromValue<QObject*>(notice) },
                    { u"kind"_qs, u"notice"_qs }, { u"narrow"_qs, width < 500 } }));
            QTRY_VERIFY(w.find(u"group-notice-input"_qs));
            QCOMPARE(
                w.find(u"group-notice-input"_qs)->property("text").toString(), notice->notice());
            QVERIFY(w.find(u"group-notice-save"_qs));
            w.screenshot(u"group_notice_"_qs + tag);
        }
        {
            const QString group
                = vt::test::await(f->container->get<GroupAdminRepository>().createGroup({ dave }));
            auto* picker = f->open<GroupMemberPickerController>(
                u"/message/group/addUser?group_id="_qs + group);
            ScreenWindow w(*f->container);
            QVERIFY(w.show(kPageHarness, width,
                { { u"pageController"_qs, QVariant::fromValue<QObject*>(picker) },
                    { u"kind"_qs, u"picker"_qs }, { u"narrow"_qs, width < 500 } }));
            QTRY_VERIFY_WITH_TIMEOUT(w.find(u"pickerRow_"_qs + carol), 10000);
            QQuickItem* row = w.find(u"pickerRow_"_qs + carol);
            QTest::mouseClick(&w.window, Qt::LeftButton, {},
                row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
            QTRY_VERIFY(w.find(u"pickerCount"_qs));
            QCOMPARE(picker->picked(), QStringList { carol });
            w.screenshot(u"group_picker_"_qs + tag);
        }
    }

    // The notice and picker pages' titles in each language, phone-wide and in the desktop
    // pane: whole, clear of the back button and the actions, and centred where that fits
    // (as English and Chinese always are).
    void pageTitlesWhole_data() { addLanguageRows(); }
    void pageTitlesWhole()
    {
        QFETCH(QString, language);
        f->container->get<AppI18n>().loadNow(language);
        const QString group
            = vt::test::await(f->container->get<GroupAdminRepository>().createGroup({ dave }));
        const QList<QPair<QString, QString>> pages {
            { u"notice"_qs, u"/message/group/notice?id=group-1&auth=1"_qs },
            { u"picker"_qs, u"/message/group/addUser?group_id="_qs + group },
        };
        for (const auto& [kind, location] : pages) {
            for (const int width : { 420, 1280 }) {
                QObject* controller = kind == u"notice"
                    ? static_cast<QObject*>(f->open<GroupNoticeController>(location))
                    : static_cast<QObject*>(f->open<GroupMemberPickerController>(location));
                ScreenWindow w(*f->container);
                QVERIFY(w.show(kPageHarness, width,
                    { { u"pageController"_qs, QVariant::fromValue(controller) },
                        { u"kind"_qs, kind }, { u"narrow"_qs, width < 500 } }));
                QQuickItem* title = w.find(u"groupPageTitle"_qs);
                QVERIFY(title);
                QQuickItem* bar = title->parentItem();
                const QString what = kind + u" "_qs + QString::number(width);
                QVERIFY2(cutTexts(title).isEmpty(), qPrintable(what));
                QQuickItem* back = w.find(u"groupPageBack"_qs);
                QVERIFY(!back || title->x() >= back->x() + back->width());
                const QList<QQuickItem*> parts = bar->childItems();
                for (QQuickItem* part : parts) {
                    if (part->inherits("QQuickRow") && part->width() > 0) {
                        QVERIFY2(title->x() + title->width() <= part->x(), qPrintable(what));
                    }
                }
                if (language == u"en" || language.startsWith(u"zh-Hans")) {
                    // (Within the pixel the centring rounds to.)
                    QVERIFY(qAbs(title->x() + title->width() / 2 - bar->width() / 2) <= 0.5);
                }
                f->router().pop();
            }
        }
    }
};

VT_TEST_MAIN(TestGroupCard)
#include "test_group_card.moc"
