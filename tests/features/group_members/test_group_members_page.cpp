// The members page and the profile card's member block in alice's engine as the app builds
// it, against the demo backend: rows, options by role, the sheets and what they post.
#include "../../app/app_fixture.h"
#include "screen_window.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/ws/ws_service.h"
#include "data/repo/conversation_repository.h"
#include "features/group_members/group_members_controller.h"
#include "features/group_members/group_members_model.h"
#include "features/people/user_detail_controller.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtTest>

#include "await.h"
#include "waits.h"

using namespace vt;
using namespace vt::test;

namespace {

const QString kAliceId = QStringLiteral("10001");
const QString kBobId = QStringLiteral("10002");
const QString kCarolId = QStringLiteral("10003");
const QString kDaveId = QStringLiteral("10004");
const QString group = QStringLiteral("group-1");
const QString kMute = QStringLiteral("/enterprise/group/setNoSpeak");

// The controller of type T of the first visible page that holds one.
template <typename T> T* controllerIn(QQuickItem* item, QQuickItem** page = nullptr)
{
    if (!item || !item->isVisible()) {
        return nullptr;
    }
    if (auto* c = qobject_cast<T*>(item->property("controller").value<QObject*>())) {
        if (page) {
            *page = item;
        }
        return c;
    }
    for (QQuickItem* child : item->childItems()) {
        if (T* found = controllerIn<T>(child, page)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

class TestGroupMembersPage : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoBackend> m_demo;
    std::unique_ptr<AppFixture> m_app;
    QPointer<QQuickItem> m_page;
    GroupMembersController* m_members = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QStringList m_toasts;
    QList<QPointer<QObject>> m_answered;
    QHash<QObject*, QObject*> m_popupOf;

    [[nodiscard]] QQuickItem* root() const { return m_app->engine->rootItem(); }
    [[nodiscard]] DemoGroup& demoGroup() const { return *m_demo->store().group(group); }
    [[nodiscard]] QString text(const char* key) const
    {
        return m_app->get<AppI18n>().t(QString::fromLatin1(key));
    }
    [[nodiscard]] QJsonObject lastBody(const QString& path) const
    {
        const auto list = m_demo->loopback().requestsTo(path);
        return list.isEmpty() ? QJsonObject() : list.constLast().json();
    }

    // Alice's window at the members page of the product group, its list loaded.
    void openMembers(QSize size = QSize(420, 800))
    {
        m_app->storeSession(QStringLiteral("alice"));
        m_app->start(size);
        QObject::connect(
            &m_app->get<NoticeBus>(), &NoticeBus::noticePosted, this, [this](const AppNotice& n) {
                if (const auto* t = std::get_if<ToastNotice>(&n)) {
                    m_toasts << t->text;
                }
            });
        // Signed in and connected, the home page on screen.
        QTRY_VERIFY(m_app->get<WsService>().clientId().has_value());
        QTRY_VERIFY(findVisibleItem(root(), u"conversationListPage"_qs));
        m_app->get<AppRouter>().push(QStringLiteral("/message/group/groupUser?group_id=") + group);
        QTRY_VERIFY((m_page = findVisibleItem(root(), u"groupMembersPage"_qs)));
        m_members = qobject_cast<GroupMembersController*>(
            m_page->property("controller").value<QObject*>());
        QVERIFY(m_members);
        QCOMPARE(m_members->groupId(), group);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_members->members(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!m_members->loading());
        QVERIFY(!m_members->failed());
    }

    [[nodiscard]] QString storedSetting(const QString& key)
    {
        const std::optional<Conversation> stored
            = vt::test::await(m_app->get<ConversationRepository>().find(group));
        return stored ? stored->extra().value(u"setting"_qs).toObject().value(key).toString()
                      : QString();
    }

    [[nodiscard]] const GroupMemberRow* row(const QString& id) const
    {
        for (const GroupMemberRow& r : m_members->members()->rows()) {
            if (r.member.id == id) {
                return &r;
            }
        }
        return nullptr;
    }

    // A popup already answered (and maybe still closing).
    [[nodiscard]] bool answered(QObject* popup) const
    {
        return std::any_of(m_answered.begin(), m_answered.end(),
            [popup](const QPointer<QObject>& p) { return p && p.data() == popup; });
    }
    // The content of the sheet or dialog that opens next (never one already answered).
    QObject* nextSheet()
    {
        Dialogs& dialogs = m_app->get<Dialogs>();
        QObject* content = nullptr;
        const bool open = QTest::qWaitFor(
            [&] {
                QObject* popup = dialogs.currentPopup();
                if (!popup || answered(popup)) {
                    return false;
                }
                content = popup->property("contentObject").value<QObject*>();
                if (!content && popup->property("message").isValid()) {
                    content = popup; // a confirmation
                }
                if (content) {
                    m_popupOf.insert(content, popup);
                }
                return content != nullptr;
            },
            5000);
        return open ? content : nullptr;
    }
    // Closes `content` with `result` and waits until its popup is no longer the current one.
    void answer(QObject* content, const QVariant& result)
    {
        QVERIFY(content);
        QPointer<QObject> popup(m_popupOf.value(content));
        m_answered.append(popup);
        QMetaObject::invokeMethod(content, "done", Q_ARG(QVariant, result));
        QTRY_VERIFY(!popup || m_app->get<Dialogs>().currentPopup() != popup.data());
    }
    // Taps the named button of a sheet that closes it, and waits until it has gone.
    void tapClosing(QObject* content, const QString& name)
    {
        QVERIFY(content);
        QPointer<QObject> popup(m_popupOf.value(content));
        m_answered.append(popup);
        tap(content, name, "clicked");
        QTRY_VERIFY(!popup || m_app->get<Dialogs>().currentPopup() != popup.data());
    }
    // Taps the named item inside a sheet.
    void tap(QObject* content, const QString& name, const char* signal = "tapped")
    {
        QQuickItem* item = findVisibleItem(qobject_cast<QQuickItem*>(content), name);
        QVERIFY2(item, qPrintable(name));
        QVERIFY(QMetaObject::invokeMethod(item, signal));
    }
    // The options of `memberId`: the entries' labels, then the sheet answered with `choice`.
    QStringList options(const QString& memberId, const QString& choice)
    {
        m_members->openActions(memberId, m_page);
        QObject* sheet = nextSheet();
        if (!sheet) {
            return {};
        }
        QStringList labels;
        for (const QVariant& e : sheet->property("entries").toList()) {
            labels << e.toMap().value(QStringLiteral("label")).toString();
        }
        answer(sheet, choice.isEmpty() ? QVariant() : QVariant(choice));
        return labels;
    }

private Q_SLOTS:
    void init()
    {
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->loadDefaultSeed());
        QVERIFY(m_demo->start());
        m_app = std::make_unique<AppFixture>(*m_demo);
        m_toasts.clear();
        m_answered.clear();
        m_popupOf.clear();
    }
    void cleanup()
    {
        m_tester.reset();
        m_members = nullptr;
        m_app.reset();
        m_demo.reset();
    }

    // Roles, the user's own row and who has the options button.
    void rows()
    {
        openMembers();
        QCOMPARE(m_members->members()->rowCount(), 3);
        QCOMPARE(row(kAliceId)->roleTagKey, "group.owner");
        QVERIFY(row(kAliceId)->mine);
        QVERIFY(!row(kAliceId)->canManage);
        QCOMPARE(row(kBobId)->roleTagKey, "group.manage");
        QVERIFY(row(kBobId)->canManage);
        QCOMPARE(row(kCarolId)->roleTagKey, QString());
        QVERIFY(!row(kCarolId)->mine);
        QVERIFY(findVisibleItem(m_page, u"memberRow_"_qs + kCarolId));

        m_members->setKeyword(QStringLiteral("nobody-matches"));
        QVERIFY(m_members->empty());
        QTRY_VERIFY(findVisibleItem(m_page, u"groupMembersEmpty"_qs));
        const int fetched
            = int(m_demo->loopback().requestsTo(u"/enterprise/group/groupUserList"_qs).size());
        m_members->setKeyword(QString());
        QCOMPARE(m_members->members()->rowCount(), 3);
        QCOMPARE(int(m_demo->loopback().requestsTo(u"/enterprise/group/groupUserList"_qs).size()),
            fetched);

        // Tapping a member opens the profile with the group; one's own avatar does nothing.
        m_members->openMember(kAliceId);
        QVERIFY(m_app->get<AppRouter>().location().startsWith(u"/message/group/groupUser"));
        m_members->openMember(kCarolId);
        QCOMPARE(
            m_app->get<AppRouter>().location(), u"/contacts/detail?id=10003&group_id=group-1"_qs);
    }

    // The owner's options on a manager, each flow with what it posts and the list after it.
    void ownerManagesAManager()
    {
        openMembers();
        QCOMPARE(options(kBobId, {}),
            QStringList({ text("group.moveManage"), text("group.cancelManage"),
                text("group.setNoSpeak"), text("group.moveUser") }));
        QCOMPARE(m_demo->loopback().requestsTo(kMute).size(), 0);

        // Mute: a custom 7-day choice.
        QSignalSpy finished(m_members, &GroupMembersController::actionFinished);
        options(kBobId, QStringLiteral("nospeak"));
        QObject* sheet = nextSheet();
        QVERIFY(sheet);
        QVERIFY(!findVisibleItem(qobject_cast<QQuickItem*>(sheet), u"noSpeakLift"_qs));
        QVERIFY(findVisibleItem(qobject_cast<QQuickItem*>(sheet), u"noSpeakCustom"_qs)
                    ->findChild<QQuickItem*>(u"checkMark"_qs)
                    ->isVisible());
        for (int i = 0; i < 6; ++i) {
            tap(sheet, u"noSpeakPlus"_qs, "clicked");
        }
        QCOMPARE(findVisibleItem(qobject_cast<QQuickItem*>(sheet), u"noSpeakDays"_qs)
                     ->property("text")
                     .toString(),
            "7");
        tapClosing(sheet, u"noSpeakOk"_qs);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).toBool(), true);
        QCOMPARE(lastBody(kMute),
            (QJsonObject { { "id", group }, { "user_id", kBobId }, { "noSpeakDay", 7 },
                { "noSpeakTimer", 0 } }));
        QTRY_VERIFY(!m_members->loading() && !row(kBobId)->muteLabel.isEmpty());
        QTRY_VERIFY(findVisibleItem(m_page, u"memberMuteLine"_qs));

        // Muted now: the sheet starts at 7 days with the lift entry; the one-hour preset.
        options(kBobId, QStringLiteral("nospeak"));
        sheet = nextSheet();
        QVERIFY(sheet);
        QVERIFY(findVisibleItem(qobject_cast<QQuickItem*>(sheet), u"noSpeakLift"_qs));
        QCOMPARE(findVisibleItem(qobject_cast<QQuickItem*>(sheet), u"noSpeakDays"_qs)
                     ->property("text")
                     .toString(),
            "7");
        tap(sheet, u"noSpeakPreset2"_qs);
        tapClosing(sheet, u"noSpeakOk"_qs);
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(lastBody(kMute),
            (QJsonObject { { "id", group }, { "user_id", kBobId }, { "noSpeakDay", 1 },
                { "noSpeakTimer", 2 } }));

        // Lift it.
        QTRY_VERIFY(!m_members->loading());
        options(kBobId, QStringLiteral("nospeak"));
        sheet = nextSheet();
        tapClosing(sheet, u"noSpeakLift"_qs);
        QTRY_COMPARE(finished.count(), 3);
        QCOMPARE(lastBody(kMute).value("noSpeakDay"), 0);
        QCOMPARE(lastBody(kMute).value("noSpeakTimer"), 0);
        QTRY_VERIFY(!m_members->loading() && row(kBobId)->muteLabel.isEmpty());

        // Dismiss manager: the confirmation, then role 3.
        options(kBobId, QStringLiteral("manager"));
        QObject* box = nextSheet();
        QCOMPARE(box->property("message").toString(), text("group.cancelManageTips"));
        answer(box, true);
        QTRY_COMPARE(finished.count(), 4);
        QCOMPARE(lastBody(u"/enterprise/group/setManager"_qs),
            (QJsonObject { { "id", group }, { "user_id", kBobId }, { "role", 3 } }));
        QTRY_VERIFY(!m_members->loading() && row(kBobId)->roleTagKey.isEmpty());

        // Remove with block.
        options(kBobId, QStringLiteral("remove"));
        sheet = nextSheet();
        QQuickItem* block
            = findVisibleItem(qobject_cast<QQuickItem*>(sheet), u"removeBlockSwitch"_qs);
        QVERIFY(block && !block->property("checked").toBool());
        block->setProperty("checked", true);
        tapClosing(sheet, u"removeOk"_qs);
        QTRY_COMPARE(finished.count(), 5);
        QCOMPARE(lastBody(u"/enterprise/group/removeUser"_qs),
            (QJsonObject { { "id", group }, { "user_id", kBobId }, { "is_black", 1 } }));
        QTRY_VERIFY(!m_members->loading() && !row(kBobId));
        QVERIFY(!demoGroup().member(kBobId));
    }

    // On a wide desktop window the options open in the centred sheet window (500 wide, corner
    // radius 10, at most 90 % of the window high) with the member's header, the entries and
    // the cancel row; cancel dismisses it and a clicked entry leads to its step.
    void desktopOptionsInTheSheetWindow()
    {
        m_app->beforeStart = [](QQuickWindow&, Engine& engine) {
            engine.container().get<DesktopFlags>().setFeatures(true);
        };
        openMembers(QSize(1280, 800));
        QQuickWindow* window = m_app->window.get();
        QQuickItem* more = nullptr;
        QTRY_VERIFY((more = findVisibleItem(
                         findVisibleItem(m_page, u"memberRow_"_qs + kBobId), u"memberMore"_qs)));
        const auto clickOn = [window](QQuickItem* item) {
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(window, Qt::LeftButton, {}, centre.toPoint());
        };
        QSignalSpy finished(m_members, &GroupMembersController::actionFinished);

        // The router view takes no press while the page slides in.
        QQuickItem* routerView = nullptr;
        for (QQuickItem* item = m_page; item && !routerView; item = item->parentItem()) {
            routerView = item->property("routerView").value<QQuickItem*>();
        }
        QVERIFY(routerView);
        QTRY_VERIFY(!routerView->property("busy").toBool());
        clickOn(more);
        QObject* content = nextSheet();
        QVERIFY(content);
        QObject* popup = m_popupOf.value(content);
        QQuickItem* surface = nullptr;
        QTRY_VERIFY((surface = findVisibleItem(window->contentItem(), u"desktopSheetWindow"_qs)));
        QVERIFY(!findVisibleItem(window->contentItem(), u"appBottomSheet"_qs));
        QVERIFY(!findVisibleItem(window->contentItem(), u"anchoredPopover"_qs));
        QTRY_COMPARE(surface->width(), 500.0);
        QCOMPARE(surface->property("radius").toReal(), 10.0);
        QVERIFY(surface->height() <= window->height() * 0.9 + 0.5);
        const QRectF shown
            = surface->mapRectToScene(QRectF(0, 0, surface->width(), surface->height()));
        // Not hung at the button: the button stays uncovered beside the window.
        const QRectF button = more->mapRectToScene(QRectF(0, 0, more->width(), more->height()));
        QVERIFY(!shown.intersects(button));
        // The member, the entries of an owner's options on a manager, then cancel.
        auto* sheet = qobject_cast<QQuickItem*>(content);
        QCOMPARE(content->property("name").toString(), row(kBobId)->member.displayName);
        QVERIFY(content->property("manager").toBool());
        for (const char* answer : { "owner", "manager", "nospeak", "remove" }) {
            QQuickItem* entry = findVisibleItem(sheet, u"memberOption_"_qs + QLatin1String(answer));
            QVERIFY2(entry, answer);
            QVERIFY(shown.contains(entry->mapRectToScene(QRectF(0, 0, entry->width(), 1))));
        }
        QQuickItem* cancel = findVisibleItem(sheet, u"memberOptionCancel"_qs);
        QVERIFY(cancel);

        // Cancel dismisses it: no step.
        m_answered.append(popup);
        clickOn(cancel);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toString(), QString());
        QVERIFY(!m_app->get<Dialogs>().currentPopup()
            || answered(m_app->get<Dialogs>().currentPopup()));

        // A clicked entry goes on to its step: dismiss the manager, confirmed.
        clickOn(more);
        content = nextSheet();
        QVERIFY(content);
        m_answered.append(m_popupOf.value(content));
        clickOn(findVisibleItem(qobject_cast<QQuickItem*>(content), u"memberOption_manager"_qs));
        QObject* box = nextSheet();
        QVERIFY(box);
        QCOMPARE(box->property("message").toString(), text("group.cancelManageTips"));
        answer(box, true);
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(finished.at(1).at(0).toString(), u"manager"_qs);
        QCOMPARE(lastBody(u"/enterprise/group/setManager"_qs),
            (QJsonObject { { "id", group }, { "user_id", kBobId }, { "role", 3 } }));
        QTRY_VERIFY(!m_members->loading() && row(kBobId)->roleTagKey.isEmpty());
    }

    // A cancelled confirmation posts nothing; a refused step is toasted and the list stays.
    void cancelledAndRefusedSteps()
    {
        openMembers();
        const int before
            = int(m_demo->loopback().requestsTo(u"/enterprise/group/setManager"_qs).size());
        options(kCarolId, QStringLiteral("manager"));
        answer(nextSheet(), false);
        options(kCarolId, QStringLiteral("remove"));
        tapClosing(nextSheet(), u"removeCancel"_qs);
        QTRY_VERIFY(!m_app->get<Dialogs>().currentPopup());
        QCOMPARE(
            int(m_demo->loopback().requestsTo(u"/enterprise/group/setManager"_qs).size()), before);
        QCOMPARE(m_demo->loopback().requestsTo(u"/enterprise/group/removeUser"_qs).size(), 0);

        // Carol left meanwhile: the server refuses, the page toasts and keeps its list.
        demoGroup().members.removeIf([](const DemoMember& m) { return m.userId == kCarolId; });
        QSignalSpy finished(m_members, &GroupMembersController::actionFinished);
        m_toasts.clear();
        options(kCarolId, QStringLiteral("remove"));
        tapClosing(nextSheet(), u"removeOk"_qs);
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(1).toBool(), false);
        // The server's refusal (in the client's language) is toasted.
        QTRY_VERIFY(!m_toasts.isEmpty());
        QVERIFY(row(kCarolId));
        QVERIFY(!m_members->busy());
    }

    // A manager may only remove, also another manager; the owner's row has no options.
    void managerSeesOnlyRemove()
    {
        demoGroup().member(kAliceId)->role = 2;
        demoGroup().member(kBobId)->role = 1;
        demoGroup().member(kCarolId)->role = 2;
        openMembers();
        QVERIFY(!row(kBobId)->canManage);
        QVERIFY(row(kCarolId)->canManage);
        QCOMPARE(options(kCarolId, {}), QStringList({ text("group.moveUser") }));
        m_members->openActions(kBobId, m_page);
        negativeCheckPause(100); // proves no options sheet opens
        QObject* open = m_app->get<Dialogs>().currentPopup();
        QVERIFY(!open || answered(open));
    }

    // Handing the group over leaves the page for the home route.
    void handOverOwnership()
    {
        openMembers();
        options(kCarolId, QStringLiteral("owner"));
        QObject* box = nextSheet();
        QCOMPARE(box->property("message").toString(), text("common.comfirmManageMove"));
        answer(box, true);
        QTRY_VERIFY(!m_app->get<AppRouter>().location().startsWith(u"/message/group/groupUser"));
        QCOMPARE(demoGroup().member(kCarolId)->role, 1);
        QCOMPARE(demoGroup().member(kAliceId)->role, 3);
    }

    // A plain member of a group that hides profiles gets the toast for a stranger.
    void closedProfiles()
    {
        demoGroup().member(kAliceId)->role = 3;
        demoGroup().member(kCarolId)->role = 1;
        demoGroup().setting.insert(QStringLiteral("profile"), QStringLiteral("0"));
        openMembers();
        // The list reads the setting from the stored conversation, which the start's sync may
        // update only after the page's first read: wait for it, then read again.
        QTRY_VERIFY(storedSetting(u"profile"_qs) == u"0"_qs);
        m_members->load();
        QTRY_VERIFY(!m_members->loading());
        QVERIFY(!m_members->profilesOpen());
        demoGroup().members.append(DemoMember { QStringLiteral("10005"), 3, 0, 0 });
        m_members->load();
        QTRY_VERIFY(!m_members->loading() && row(QStringLiteral("10005")));
        m_members->openMember(QStringLiteral("10005"));
        QTRY_VERIFY(m_toasts.contains(text("group.userAuth")));
        QVERIFY(m_app->get<AppRouter>().location().startsWith(u"/message/group/groupUser"));
    }

    // The profile card opened from the group manages the member through the same sheets.
    void profileCardMemberBlock()
    {
        m_app->storeSession(QStringLiteral("alice"));
        m_app->start();
        QTRY_VERIFY(m_app->get<WsService>().clientId().has_value());
        QTRY_VERIFY(findVisibleItem(root(), u"conversationListPage"_qs));
        m_app->get<AppRouter>().push(u"/contacts/detail?id=10003&group_id=group-1"_qs);
        QQuickItem* card = nullptr;
        UserDetailController* detail = nullptr;
        QTRY_VERIFY((detail = controllerIn<UserDetailController>(root(), &card)));
        QTRY_VERIFY(detail->showManage());
        QSignalSpy done(detail, &UserDetailController::actionFinished);

        detail->manageMember(QStringLiteral("mute"), card);
        QObject* sheet = nextSheet();
        QVERIFY(sheet);
        tap(sheet, u"noSpeakPreset2"_qs);
        tapClosing(sheet, u"noSpeakOk"_qs);
        QTRY_COMPARE(done.count(), 1);
        QCOMPARE(lastBody(kMute),
            (QJsonObject { { "id", group }, { "user_id", kCarolId }, { "noSpeakDay", 1 },
                { "noSpeakTimer", 2 } }));
        QTRY_VERIFY(!detail->manageMuted().isEmpty());
        QTRY_VERIFY(detail->showManage());

        detail->manageMember(QStringLiteral("manager"), card);
        answer(nextSheet(), true);
        QTRY_COMPARE(done.count(), 2);
        QCOMPARE(demoGroup().member(kCarolId)->role, 2);

        detail->manageMember(QStringLiteral("remove"), card);
        sheet = nextSheet();
        tapClosing(sheet, u"removeOk"_qs);
        QTRY_COMPARE(done.count(), 3);
        QCOMPARE(lastBody(u"/enterprise/group/removeUser"_qs).value("is_black"), 0);
        QVERIFY(!demoGroup().member(kCarolId));
        QTRY_VERIFY(!m_app->get<AppRouter>().location().startsWith(u"/contacts/detail"));
    }

    // Pictures for looking at the page and its sheets (VT_SCREENSHOT_DIR; languages in
    // VT_SCREENSHOT_LANGS).
    void screenshots()
    {
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            QSKIP("VT_SCREENSHOT_DIR is not set");
        }
        QStringList languages = qEnvironmentVariable("VT_SCREENSHOT_LANGS").split(u',');
        languages.removeAll(QString());
        if (languages.isEmpty()) {
            languages = { u"zh-Hans"_qs, u"en"_qs };
        }
        demoGroup().member(kCarolId)->noSpeakTime = m_demo->store().now() + 3 * 24 * 3600 * 1000LL;
        demoGroup().member(kCarolId)->noSpeakDay = 3;
        for (const QString& language : std::as_const(languages)) {
            for (const int width : { 1280, 420 }) {
                m_tester.reset();
                m_app = std::make_unique<AppFixture>(*m_demo);
                // The wide window without the desktop frame: framed pages that carry a
                // conversation crash the frame in this harness (a placeholder page too).
                m_app->beforeStart = [](QQuickWindow&, Engine& engine) {
                    engine.container().get<DesktopFlags>().setFeatures(false);
                };
                openMembers(QSize(width, 800));
                m_app->get<AppI18n>().loadNow(language);
                const QString stem
                    = dir + u"/group-members-"_qs + language + u'-' + QString::number(width);
                settledGrab(*m_app->window).save(stem + u".png"_qs);
                m_members->openActions(kBobId, m_page);
                QObject* sheet = nextSheet();
                settledGrab(*m_app->window).save(stem + u"-options.png"_qs);
                answer(sheet, QStringLiteral("nospeak"));
                sheet = nextSheet();
                settledGrab(*m_app->window).save(stem + u"-mute.png"_qs);
                answer(sheet, QVariant());
                m_members->openActions(kCarolId, m_page);
                answer(nextSheet(), QStringLiteral("remove"));
                sheet = nextSheet();
                settledGrab(*m_app->window).save(stem + u"-remove.png"_qs);
                answer(sheet, QVariant());
            }
        }
    }
};

VT_TEST_MAIN(TestGroupMembersPage)
#include "test_group_members_page.moc"
