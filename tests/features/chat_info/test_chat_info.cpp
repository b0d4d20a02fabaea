// The chat information page and the desktop chat panel through the real composition: alice's
// engine against the demo backend, the page's controller built by the route table's factory,
// the page itself in a window where its dialogs open.
#include "../chat/chat_screen.h"
#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "composition/chat_pages.h"
#include "core/media/media_picker.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "data/db/contact_dao.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/store/cleared_chats_store.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_window_controller.h"
#include "features/chat_info/chat_info_controller.h"
#include "features/chat_info/chat_info_panel_state.h"
#include "features/chat_info/chat_info_tile_model.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const QString readingGroup = QStringLiteral("group-2");
const char* kClear = "/enterprise/group/clearMessage";
const char* kRemoveUser = "/enterprise/group/removeUser";
const char* kRemoveGroup = "/enterprise/group/removeGroup";

// Hands out one prepared picture, or nothing.
class OnePicture final : public MediaPicker {
public:
    QString path;
    QCoro::Task<QList<PickedMedia>> pickImages(int) override
    {
        if (path.isEmpty()) {
            co_return QList<PickedMedia> {};
        }
        PickedMedia m;
        m.path = path;
        m.fileName = QStringLiteral("sunset.png");
        m.fileSize = QFileInfo(path).size();
        m.kind = MediaKind::image;
        co_return QList<PickedMedia> { m };
    }
    QCoro::Task<std::optional<PickedMedia>> pickVideo() override { co_return std::nullopt; }
    QCoro::Task<std::optional<PickedMedia>> pickCamera() override { co_return std::nullopt; }
    QCoro::Task<QList<PickedMedia>> pickFiles() override { co_return QList<PickedMedia> {}; }
};

// Whether a library whose file name starts with `name` is mapped into this process.
bool mapped(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QStringList lines = QString::fromUtf8(maps.readAll()).split(u'\n');
    return std::any_of(lines.begin(), lines.end(),
        [&name](const QString& line) { return line.section(u'/', -1).startsWith(name); });
}

QStringList kinds(const ChatInfoTileModel& model)
{
    QStringList out;
    for (int row = 0; row < model.rowCount(); ++row) {
        out << model.data(model.index(row), ChatInfoTileModel::KindRole).toString();
    }
    return out;
}

// The information page for a controller, or the chat page host for a conversation, with
// the dialog layer over it.
struct Screen : ScreenWindow {
    using ScreenWindow::ScreenWindow;

    bool showPage(ChatInfoController* controller, int width = 420)
    {
        return show("import QtQuick\nimport Vantorell.Ui\nimport Vantorell.ChatInfo\n"
                    "Item { id: root\n required property ChatInfoController controller\n"
                    " ChatInfoPage { objectName: \"page\"; anchors.fill: parent;"
                    " controller: root.controller }\n"
                    " DialogLayer { anchors.fill: parent } }",
            width, { { u"controller"_qs, QVariant::fromValue(controller) } });
    }

    bool showChat(const QString& id, int width = 1280)
    {
        return showChatPage(*this, id, width, 800, true) != nullptr;
    }

    [[nodiscard]] QQuickItem* item(const QString& name) const { return findItem(root, name); }

    void screenshot(const QString& name) { ScreenWindow::screenshot(name, 600); }
};

} // namespace

class TestChatInfo : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;
    OnePicture* m_picker = nullptr;

    [[nodiscard]] DemoStore& store() const { return f->demo.store(); }

    // Grows a demo group to `total` members with new accounts.
    void grow(const QString& groupId, int total)
    {
        DemoGroup* g = store().group(groupId);
        QVERIFY(g);
        for (int i = int(g->members.size()); i < total; ++i) {
            const DemoUser& u = store().addUser(QStringLiteral("member%1").arg(i),
                QStringLiteral("成员%1").arg(i), QStringLiteral("member-demo-%1").arg(i));
            g->members << DemoMember { u.id, 3, 0, 0 };
        }
    }
    // Alice as a plain member of the reading group (invitations open), 30 members in all.
    void joinReadingGroup()
    {
        DemoGroup* g = store().group(readingGroup);
        QVERIFY(g);
        g->members << DemoMember { alice, 3, 0, 0 };
        store().conversation(alice, readingGroup);
        grow(readingGroup, 30);
    }

    ChatInfoController* openInfo(const QString& location)
    {
        auto* c = f->open<ChatInfoController>(location);
        if (c && c->memberTotal() == 0 && c->kind() == 1) {
            QSignalSpy loaded(c, &ChatInfoController::membersLoaded);
            loaded.wait(10000);
        }
        return c;
    }

    // Answers the confirmation that opens next; its text.
    QString answerConfirm(bool yes)
    {
        Dialogs& dialogs = f->container->get<Dialogs>();
        QObject* box = nullptr;
        const bool open = QTest::qWaitFor(
            [&] {
                box = dialogs.currentPopup();
                return box && box->property("message").isValid();
            },
            5000);
        if (!open) {
            return {};
        }
        const QString message = box->property("message").toString();
        QMetaObject::invokeMethod(box, "done", Q_ARG(QVariant, yes));
        return message;
    }

    // Messages from bob in a group, stored on alice's side.
    void receive(const QString& groupId, int count)
    {
        const qsizetype before = f->messages(groupId).size();
        for (int i = 0; i < count; ++i) {
            f->send(bob, groupId, QStringLiteral("消息 %1").arg(i));
        }
        QTRY_COMPARE(f->messages(groupId).size(), before + count);
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        auto picker = std::make_unique<OnePicture>();
        m_picker = picker.get();
        f->container->override<MediaPicker, OnePicture>(std::move(picker));
    }
    void cleanup() { f.reset(); }

    // A desktop chat opens without the controls' style and templates: the information panel,
    // whose switches need them, is loaded by its file once it shows. First of the cases here,
    // as a library once mapped stays for the rest of the process.
    void desktopChatLoadsNoControlsUntilItsPanelShows()
    {
        f->start();
        receive(productGroup, 2);
        f->container->get<DesktopFlags>().setFeatures(true);
        Screen screen(*f->container);
        QVERIFY(screen.showChat(productGroup));
        auto* chat = shownChat(screen.root);
        QTRY_VERIFY(chat && chat->header()->exists());
        QTRY_VERIFY(screen.item(u"chatTitle"_qs));
        QVERIFY(!mapped(u"libQt6QuickTemplates2"_qs));
        QVERIFY(!mapped(u"libqtquickcontrols2basicstyleplugin"_qs));

        chat->header()->toggleInfoPanel();
        QTRY_VERIFY(findItem(screen.item(u"chatInfoPanel"_qs), u"chatInfoPanelPage"_qs));
        QVERIFY(mapped(u"libQt6QuickTemplates2"_qs));
    }

    // The owner of a group of 30: 18 members, add and remove, the count in the title; the
    // owner is known from the stored role before the list arrives. Without "is_group" the
    // stored row's kind still makes it a group.
    void ownerOfThirty()
    {
        grow(productGroup, 30);
        f->start();
        QTRY_VERIFY(f->conversation(productGroup));
        auto* c = f->open<ChatInfoController>(u"/message/detail?id=group-1"_qs);
        QVERIFY(c);
        QAbstractItemModelTester tester(c->tiles());
        QSignalSpy loaded(c, &ChatInfoController::membersLoaded);
        QTRY_VERIFY(c->exists());
        QCOMPARE(c->kind(), 1);
        if (loaded.isEmpty()) {
            // Before the list: the stored role says owner, so the owner's tiles and text.
            QCOMPARE(c->title(), f->tr("message.info"));
            QCOMPARE(c->leaveText(), f->tr("group.delGroup"));
            QCOMPARE(kinds(*c->tiles()), (QStringList { u"add"_qs, u"remove"_qs }));
        }
        QVERIFY(loaded.wait(10000) || c->memberTotal() == 30);
        QCOMPARE(c->memberTotal(), 30);
        QCOMPARE(c->title(), f->tr("message.info") + u"(30)"_qs);
        QStringList expected(18, u"member"_qs);
        expected << u"add"_qs << u"remove"_qs;
        QCOMPARE(kinds(*c->tiles()), expected);
        QVERIFY(c->viewAllText().contains(u" 30 "_qs));
        QVERIFY(c->showMembers() && c->showGroupCard() && c->showLeave() && c->showComplaint());
        QVERIFY(!c->showPeer());

        // A member tile opens the member's card from the group; remove opens the members.
        const QString firstId
            = c->tiles()->data(c->tiles()->index(0), ChatInfoTileModel::UserIdRole).toString();
        c->openTile(0);
        QCOMPARE(f->top(), u"/contacts/detail?id="_qs + firstId + u"&group_id=group-1"_qs);
        f->router().pop();
        c->openTile(19);
        QCOMPARE(f->top(), u"/message/group/groupUser?group_id=group-1"_qs);
    }

    // A plain member with invitations open: 19 members and add, no remove; leaving quits.
    void memberOfThirty()
    {
        joinReadingGroup();
        f->start();
        QTRY_VERIFY(f->conversation(readingGroup));
        ChatInfoController* c = openInfo(u"/message/detail?id=group-2&is_group=1"_qs);
        QVERIFY(c);
        QTRY_COMPARE(c->memberTotal(), 30);
        QStringList expected(19, u"member"_qs);
        expected << u"add"_qs;
        QCOMPARE(kinds(*c->tiles()), expected);
        QCOMPARE(c->leaveText(), f->tr("group.exitGroup"));
    }

    // A one-to-one chat: the peer and create-group tiles, no group parts; the switches write
    // the stored row first.
    void peerAndSwitches()
    {
        f->start();
        QTRY_VERIFY(f->conversation(bob));
        ChatInfoController* c = openInfo(u"/message/detail?id=10002&is_group=0"_qs);
        QVERIFY(c);
        QTRY_VERIFY(c->exists());
        QCOMPARE(kinds(*c->tiles()), (QStringList { u"peer"_qs, u"createGroup"_qs }));
        QVERIFY(!c->showMembers() && !c->showLeave() && !c->showGroupCard());
        QVERIFY(c->showPeer() && c->showComplaint());
        QCOMPARE(c->title(), f->tr("message.info"));

        QVERIFY(!c->muted());
        c->setMuted(true);
        QTRY_COMPARE(f->conversation(bob)->isNotice(), 0);
        QTRY_VERIFY(c->muted());
        c->setPinned(true);
        QTRY_COMPARE(f->conversation(bob)->isTop(), 1);
        QTRY_VERIFY(c->pinned());
        c->setMuted(false);
        QTRY_COMPARE(f->conversation(bob)->isNotice(), 1);
        c->setPinned(false);
        QTRY_COMPARE(f->conversation(bob)->isTop(), 0);

        c->openTile(1);
        QCOMPARE(f->top(), u"/index/userSelection?type=1&contact_id=10002"_qs);
    }

    // The owner's clear: asked with the group question, local rows and preview first, then
    // the server clear.
    void ownerClears()
    {
        f->start();
        receive(productGroup, 3);
        ChatInfoController* c = openInfo(u"/message/detail?id=group-1&is_group=1"_qs);
        QVERIFY(c);
        QVERIFY(c->permissions().owner);
        Screen screen(*f->container);
        QVERIFY(screen.showPage(c));
        // The action tiles draw as actions, the members as pictures.
        QTRY_VERIFY(screen.item(u"chatInfoTile_remove"_qs));
        QVERIFY(screen.item(u"chatInfoTile_remove"_qs)->property("action").toBool());
        QVERIFY(!screen.item(u"chatInfoTile_member"_qs)->property("action").toBool());
        // At the server call the local history is already gone.
        qsizetype rowsAtServerCall = -1;
        connect(&f->demo.loopback(), &LoopbackBackend::requestReceived, c,
            [&](const RecordedRequest& r) {
                if (r.path == QLatin1String(kClear)) {
                    rowsAtServerCall = f->messages(productGroup).size();
                }
            });
        QSignalSpy finished(c, &ChatInfoController::actionFinished);
        c->clearHistory(screen.item(u"page"_qs));
        QVERIFY(c->clearing());
        QCOMPARE(answerConfirm(true), f->tr("group.clearMsgTips"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(rowsAtServerCall, 0);
        QCOMPARE(f->requests(kClear), 1);
        QCOMPARE(f->lastBody(kClear).value(u"id").toString(), productGroup);
        QVERIFY(f->messages(productGroup).isEmpty());
        QCOMPARE(f->conversation(productGroup)->lastContent(), QString());
        QVERIFY(f->toasts.contains(f->tr("common.clearOk")));
        QVERIFY(!c->clearing());
    }

    // A confirmed clear is the conversation's, not the page's: the page closed while the
    // server is asked says nothing more, and the clear still ends on both sides.
    void clearOutlivesThePage()
    {
        f->start();
        receive(productGroup, 3);
        ChatInfoController* c = openInfo(u"/message/detail?id=group-1&is_group=1"_qs);
        QVERIFY(c);
        auto screen = std::make_unique<Screen>(*f->container);
        QVERIFY(screen->showPage(c));
        const QPointer<ChatInfoController> page(c);
        const QObject scope; // the hook ends with the test
        connect(&f->demo.loopback(), &LoopbackBackend::requestReceived, &scope,
            [&](const RecordedRequest& r) {
                if (r.path == QLatin1String(kClear) && page) {
                    screen.reset();
                    f->holder.reset();
                }
            });
        c->clearHistory(screen->item(u"page"_qs));
        QCOMPARE(answerConfirm(true), f->tr("group.clearMsgTips"));
        QTRY_VERIFY(!page);
        QCOMPARE(f->requests(kClear), 1);
        QVERIFY(f->messages(productGroup).isEmpty());
        negativeCheckPause(200); // proves the closed page toasts nothing
        QVERIFY(!f->toasts.contains(f->tr("common.clearOk")));
    }

    // A member's clear stays on this device; the cleared messages stay away when the chat
    // opens again and after a catch-up.
    void memberClearsLocally()
    {
        joinReadingGroup();
        f->start();
        receive(readingGroup, 3);
        ChatInfoController* c = openInfo(u"/message/detail?id=group-2&is_group=1"_qs);
        QVERIFY(c);
        QVERIFY(!c->permissions().owner);
        Screen screen(*f->container);
        QVERIFY(screen.showPage(c));
        QSignalSpy finished(c, &ChatInfoController::actionFinished);

        // Cancelling changes nothing.
        c->clearHistory(screen.item(u"page"_qs));
        QCOMPARE(answerConfirm(false), f->tr("chat.clearRecordTips"));
        QVERIFY(finished.wait(10000));
        QCOMPARE(f->messages(readingGroup).size(), 3);

        c->clearHistory(screen.item(u"page"_qs));
        QCOMPARE(answerConfirm(true), f->tr("chat.clearRecordTips"));
        QVERIFY(finished.wait(10000));
        QVERIFY(f->messages(readingGroup).isEmpty());
        QCOMPARE(f->requests(kClear), 0);
        QVERIFY(f->container->get<ClearedChatsStore>().markOf(readingGroup));

        // The chat opened again pages its history in from the server: none of it comes back.
        std::unique_ptr<ChatController> chat(
            makeChatController(*f->container, readingGroup, false, nullptr));
        vt::test::await(chat->window()->enterNow());
        vt::test::await(chat->window()->loadHistoryNow());
        negativeCheckPause(200); // proves no cleared message comes back
        QVERIFY(f->messages(readingGroup).isEmpty());
        vt::test::await(f->sync().catchUp());
        QVERIFY(f->messages(readingGroup).isEmpty());
        QCOMPARE(f->conversation(readingGroup)->lastContent(), QString());

        // A new message after the clear is kept.
        receive(readingGroup, 1);
    }

    // Leaving (a member) and disbanding (the owner) forget the group after the server agrees
    // and go back to the list; a refusal keeps the page and the group.
    void leaveAndDisband()
    {
        joinReadingGroup();
        f->start();
        QTRY_VERIFY(f->conversation(readingGroup));
        const auto hasContact = [this](const QString& id) {
            const QList<Contact> all = vt::test::await(ContactDao(f->db()).allContacts());
            return std::any_of(
                all.begin(), all.end(), [&](const Contact& x) { return x.id() == id; });
        };
        QTRY_VERIFY(hasContact(readingGroup) && hasContact(productGroup));

        ChatInfoController* member = openInfo(u"/message/detail?id=group-2&is_group=1"_qs);
        QVERIFY(member);
        {
            Screen screen(*f->container);
            QVERIFY(screen.showPage(member));
            QSignalSpy finished(member, &ChatInfoController::actionFinished);
            member->leave(screen.item(u"page"_qs));
            QCOMPARE(answerConfirm(true),
                f->tr("common.sure") + f->tr("group.exitGroup") + f->tr("common.confirm"));
            QVERIFY(finished.wait(10000));
        }
        QCOMPARE(f->requests(kRemoveUser), 1);
        const QJsonObject body = f->lastBody(kRemoveUser);
        QCOMPARE(body.value(u"id").toString(), readingGroup);
        QCOMPARE(body.value(u"user_id").toString(), alice);
        QCOMPARE(body.value(u"is_black").toInt(-1), 0);
        QVERIFY(!f->conversation(readingGroup));
        QVERIFY(!hasContact(readingGroup));
        QCOMPARE(f->top(), u"/"_qs);

        // The server refuses the first disband: the page and the group stay.
        f->demo.loopback().queueReply(
            QString::fromLatin1(kRemoveGroup), ScriptedReply::envelope(400, {}, u"群解散失败"_qs));
        ChatInfoController* owner = openInfo(u"/message/detail?id=group-1&is_group=1"_qs);
        QVERIFY(owner);
        Screen screen(*f->container);
        QVERIFY(screen.showPage(owner));
        QSignalSpy finished(owner, &ChatInfoController::actionFinished);
        owner->leave(screen.item(u"page"_qs));
        QCOMPARE(answerConfirm(true),
            f->tr("common.sure") + f->tr("group.delGroup") + f->tr("common.confirm"));
        QVERIFY(finished.wait(10000));
        QTRY_VERIFY(f->toasts.contains(u"群解散失败"_qs));
        QVERIFY(f->conversation(productGroup));
        QVERIFY(f->top().startsWith(u"/message/detail"_qs));

        owner->leave(screen.item(u"page"_qs));
        answerConfirm(true);
        QVERIFY(finished.wait(10000));
        QCOMPARE(f->requests(kRemoveGroup), 2);
        QCOMPARE(f->lastBody(kRemoveGroup).value(u"id").toString(), productGroup);
        QVERIFY(!f->conversation(productGroup));
        QVERIFY(!hasContact(productGroup));
        QCOMPARE(f->top(), u"/"_qs);
    }

    // A picture is picked into the chat's background and removed again; the sheet shows the
    // preview and the remove button only while one is stored.
    void background()
    {
        f->start();
        QTRY_VERIFY(f->conversation(bob));
        ChatInfoController* c = openInfo(u"/message/detail?id=10002&is_group=0"_qs);
        QVERIFY(c);
        QTemporaryDir pictures;
        m_picker->path = pictures.filePath(u"sunset.png"_qs);
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(m_picker->path));

        QSignalSpy changed(c, &ChatInfoController::backgroundChanged);
        c->pickBackground();
        QTRY_VERIFY(!c->backgroundPath().isEmpty());
        const QString stored = c->backgroundPath();
        QVERIFY(QFile::exists(stored));
        QVERIFY(stored.startsWith(f->container->get<ChatBackgroundRepository>().folder()));
        QVERIFY(c->backgroundSource().startsWith(u"file:"_qs));

        Screen screen(*f->container);
        QVERIFY(screen.showPage(c));
        const auto sheetItem = [&](const QString& name) {
            QQuickItem* top = screen.window.contentItem();
            return findItem(top, name);
        };
        QMetaObject::invokeMethod(screen.item(u"page"_qs), "openBackground");
        QTRY_VERIFY(sheetItem(u"removeBackground"_qs));
        QVERIFY(sheetItem(u"removeBackground"_qs)->isVisible());
        screen.screenshot(u"chat-info-background"_qs);
        QObject* sheet = f->container->get<Dialogs>().currentPopup();
        QVERIFY(sheet);
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, QVariant(u"remove"_qs)));
        QTRY_VERIFY(c->backgroundPath().isEmpty());
        QVERIFY(!QFile::exists(stored));
        QVERIFY(changed.count() >= 2);

        // Nothing picked: nothing changes.
        m_picker->path.clear();
        QSignalSpy finished(c, &ChatInfoController::actionFinished);
        c->pickBackground();
        QVERIFY(!finished.isEmpty() || finished.wait(5000));
        QVERIFY(c->backgroundPath().isEmpty());
    }

    // On the desktop the chat page toggles the panel beside its messages: 300 px wide, its
    // own layout scope, shown again in the next conversation; its clear is the chat page's,
    // on this device only, even for the group's owner.
    void desktopPanel()
    {
        f->start();
        receive(productGroup, 2);
        f->container->get<DesktopFlags>().setFeatures(true);
        ChatInfoPanelState& state = f->container->get<ChatInfoPanelState>();
        QVERIFY(!state.shown());
        Screen screen(*f->container);
        QVERIFY(screen.showChat(productGroup));
        QQuickItem* slot = screen.item(u"chatInfoPanel"_qs);
        QVERIFY(slot);
        auto* chat = shownChat(screen.root);
        QTRY_VERIFY(chat && chat->header()->exists());
        QCOMPARE(slot->width(), 0.0);
        chat->header()->toggleInfoPanel();
        QVERIFY(state.shown());
        QTRY_COMPARE(slot->width(), 300.0);
        QQuickItem* clearRow = nullptr;
        QTRY_VERIFY((clearRow = findItem(slot, u"chatInfoClear"_qs)));
        // 112 design units inside a 300 px scope.
        QCOMPARE(clearRow->height(), 112 * 300.0 / 750.0);
        // The group's card above and the rows below it read on one type scale.
        QQuickItem* nameRow = nullptr;
        QTRY_VERIFY((nameRow = findItem(slot, u"groupCardName"_qs)));
        const auto labelSize = [](QQuickItem* row) {
            QQuickItem* label = findItem(row, u"infoRowLabel"_qs);
            return label ? label->property("font").value<QFont>().pixelSize() : -1;
        };
        QVERIFY(labelSize(clearRow) > 0);
        QCOMPARE(labelSize(nameRow), labelSize(clearRow));
        QQuickItem* panelPage = findItem(slot, u"chatInfoPanelPage"_qs);
        QVERIFY(panelPage);
        auto* info = qobject_cast<ChatInfoController*>(
            panelPage->property("controller").value<QObject*>());
        QVERIFY(info && info->embedded());
        QTRY_COMPARE(info->memberTotal(), 3);
        QVERIFY(!findItem(slot, u"chatInfoBar"_qs)->isVisible());
        screen.screenshot(u"chat-info-panel"_qs);

        QMetaObject::invokeMethod(info, "clearHistory", Q_ARG(QQuickItem*, clearRow));
        QCOMPARE(answerConfirm(true), f->tr("chat.clearRecordTips"));
        QTRY_VERIFY(f->messages(productGroup).isEmpty());
        QTRY_VERIFY(f->toasts.contains(f->tr("common.clearOk")));
        QCOMPARE(f->requests(kClear), 0);

        // Another conversation: the panel is there again.
        screen.root->setProperty("conversationId", bob);
        QTRY_VERIFY(shownChat(screen.root) && shownChat(screen.root)->conversationId() == bob);
        QTRY_VERIFY(
            screen.item(u"chatInfoPanel"_qs) && screen.item(u"chatInfoPanel"_qs)->width() == 300.0);
        shownChat(screen.root)->header()->toggleInfoPanel();
        QVERIFY(!state.shown());
        QTRY_COMPARE(screen.item(u"chatInfoPanel"_qs)->width(), 0.0);
    }

    // Screenshots of the routed page on request (VT_SCREENSHOT_DIR, VT_SCREENSHOT_LANG).
    void pageScreens()
    {
        if (qEnvironmentVariableIsEmpty("VT_SCREENSHOT_DIR")) {
            QSKIP("screenshots only");
        }
        grow(productGroup, 30);
        f->start();
        for (const QString& id : { productGroup, bob }) {
            ChatInfoController* c = openInfo(u"/message/detail?id="_qs + id);
            QVERIFY(c);
            QTRY_VERIFY(c->exists());
            Screen screen(*f->container);
            QVERIFY(screen.showPage(c));
            screen.screenshot(u"chat-info-"_qs + id);
        }
    }
};

VT_TEST_MAIN(TestChatInfo)
#include "test_chat_info.moc"
