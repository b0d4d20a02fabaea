// The conversation list through the engine as the app builds it: alice signed in against
// the demo backend, the list in the desktop frame's column (and the phone tab), its rows
// under QAbstractItemModelTester, and the user's clicks on the real window.
#include "../../app/app_fixture.h"
#include "composition/feature_services.h"
#include "screen_window.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/ws/ws_service.h"
#include "data/repo/conversation_repository.h"
#include "data/store/manual_unread_notifier.h"
#include "domain/chat_repo/visible_conversations.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "features/conversations/conversation_list_controller.h"
#include "features/conversations/conversation_list_model.h"
#include "features/conversations/conversation_tile.h"
#include "features/home/home_controller.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QQuickItem>
#include <QtTest>

using namespace vt;
using namespace vt::test;
using Badge = ConversationTile::Badge;

namespace {

const QString kAliceId = QStringLiteral("10001");
const QString kBobId = QStringLiteral("10002");
const QString kCarolId = QStringLiteral("10003");
const QString kList = QStringLiteral("/enterprise/im/getContacts");
const QString kTop = QStringLiteral("/enterprise/im/setChatTop");
const QString kNotice = QStringLiteral("/enterprise/im/isNotice");
const QString kDelete = QStringLiteral("/enterprise/im/delChat");

// A stored conversation made on this device.
Conversation local(const QString& id, qint64 sendTime, qint64 unread = 0, qint64 isNotice = 1)
{
    return Conversation(id, QStringLiteral("Local ") + id, {}, QStringLiteral("hi ") + id, sendTime,
        QStringLiteral("text"), 0, unread, 0, 0, isNotice, 0, 0, 0, {}, {});
}

} // namespace

class TestConversationList : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<DemoBackend> m_demo;
    std::unique_ptr<AppFixture> m_app;
    QPointer<QQuickItem> m_page;
    ConversationListController* m_list = nullptr;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
    QStringList m_toasts;

    [[nodiscard]] ConversationListModel& model() const { return *m_list->model(); }
    [[nodiscard]] QQuickItem* root() const { return m_app->engine->rootItem(); }
    [[nodiscard]] int requests(const QString& path) const { return m_app->requests(path); }

    // Alice's window, signed in and connected, with the list on screen and synchronised.
    void openSignedIn(QSize size = QSize(1280, 800))
    {
        m_app->storeSession(QStringLiteral("alice"));
        m_app->start(size);
        QTRY_VERIFY(m_app->get<WsService>().clientId().has_value());
        QTRY_VERIFY((m_page = findVisibleItem(root(), u"conversationListPage"_qs)));
        m_list = qobject_cast<ConversationListController*>(
            m_page->property("controller").value<QObject*>());
        QVERIFY(m_list);
        m_tester = std::make_unique<QAbstractItemModelTester>(
            m_list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_COMPARE(m_list->listState(), ConversationListController::ListState::Rows);
        QTRY_VERIFY(row(kBobId) >= 0 && row(kCarolId) >= 0);
        QObject::connect(
            &m_app->get<NoticeBus>(), &NoticeBus::noticePosted, this, [this](const AppNotice& n) {
                if (const auto* t = std::get_if<ToastNotice>(&n)) {
                    m_toasts << t->text;
                }
            });
    }

    [[nodiscard]] int row(const QString& id) const { return model().rowOf(id); }
    [[nodiscard]] QVariant role(const QString& id, int role) const
    {
        return model().data(model().index(row(id)), role);
    }
    [[nodiscard]] std::optional<Conversation> stored(const QString& id) const
    {
        return vt::test::await(ConversationDao(m_app->get<AppDatabase>()).findConversation(id));
    }
    void store(const Conversation& c) const
    {
        vt::test::await(m_app->get<ConversationRepository>().upsert(c));
    }
    [[nodiscard]] QString text(const char* key) const
    {
        return m_app->get<AppI18n>().t(QString::fromLatin1(key));
    }

    // The delegate of a conversation (or of the fold row with an empty id) on screen.
    [[nodiscard]] QQuickItem* rowItem(const QString& id) const
    {
        auto* list = findVisibleItem(m_page, u"conversationList"_qs);
        if (!list) {
            return nullptr;
        }
        const QString name = id.isEmpty() ? u"foldRow"_qs : u"conversationRow"_qs;
        QList<QQuickItem*> queue { list };
        while (!queue.isEmpty()) {
            QQuickItem* item = queue.takeFirst();
            if (item->objectName() == name && item->isVisible()
                && (id.isEmpty() || item->property("key").toString() == id)) {
                return item;
            }
            queue << item->childItems();
        }
        return nullptr;
    }
    // The last popup has gone and the row of `id` is on screen where it stays (the start's
    // sync may still move it).
    [[nodiscard]] bool waitSettled(const QString& id) const
    {
        Dialogs& dialogs = m_app->get<Dialogs>();
        return settledCentre([&] {
            return dialogs.currentPopup() ? nullptr : rowItem(id);
        }).has_value();
    }
    void click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton) const
    {
        QVERIFY(item);
        const QPoint at
            = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        QTest::mouseClick(m_app->window.get(), button, {}, at);
    }

    // Opens the row menu with a right click on the row and answers it with `action`
    // (none: dismissed). Answers the menu's labels.
    QStringList chooseFromMenu(
        const QString& id, std::optional<ConversationListController::RowAction> action)
    {
        Dialogs& dialogs = m_app->get<Dialogs>();
        QSignalSpy opened(&dialogs, &Dialogs::popupOpened);
        if (!waitSettled(id)) {
            return {};
        }
        click(rowItem(id), Qt::RightButton);
        // The menu may open before the click returns.
        if (opened.isEmpty() && !opened.wait(5000)) {
            return {};
        }
        QObject* menu = opened.at(0).at(0).value<QObject*>();
        QStringList labels;
        for (const QVariant& item : menu->property("items").toList()) {
            labels << item.toMap().value(u"label"_qs).toString();
        }
        const QVariant value = action ? QVariant(int(*action)) : QVariant();
        QMetaObject::invokeMethod(menu, "done", Q_ARG(QVariant, value));
        if (!QTest::qWaitFor([&] { return dialogs.currentPopup() != menu; }, 5000)) {
            return {};
        }
        return labels;
    }
    // Answers the confirmation that opens next.
    void answerConfirm(bool yes)
    {
        QObject* box = nullptr;
        QTRY_VERIFY(
            (box = m_app->get<Dialogs>().currentPopup()) && box->property("message").isValid());
        QCOMPARE(box->property("message").toString(), text("chat.confirmDel"));
        QMetaObject::invokeMethod(box, "done", Q_ARG(QVariant, yes));
    }

private Q_SLOTS:
    void init()
    {
        m_demo = std::make_unique<DemoBackend>();
        QVERIFY(m_demo->loadDefaultSeed());
        QVERIFY(m_demo->start());
        m_app = std::make_unique<AppFixture>(*m_demo);
        m_toasts.clear();
    }
    void cleanup()
    {
        m_tester.reset();
        m_list = nullptr;
        m_app.reset();
        m_demo.reset();
    }

    // The list synchronises once on its first frame and once per refresh (the button and
    // F5 on the desktop); a message from a conversation further down moves its row to the
    // top of the unpinned rows in the same turn as the store's change, as one move, with its
    // new preview; the badge of the message tab follows.
    void pushedMessageMovesItsRow()
    {
        openSignedIn();
        // The sign-in's catch-up and the list's first frame.
        QTRY_COMPARE(requests(kList), 2);
        negativeCheckPause(200); // what must not happen: a third request
        QCOMPARE(requests(kList), 2);
        const int before = requests(kList);
        // The refresh spinner is made in the turn the refresh starts and goes with it.
        QVERIFY(!findVisibleItem(m_page, u"spinnerArc"_qs));
        m_list->refresh();
        QVERIFY(m_list->refreshing());
        QVERIFY(findVisibleItem(m_page, u"spinnerArc"_qs));
        QTRY_COMPARE(requests(kList), before + 1);
        QTRY_VERIFY(!m_list->refreshing());
        QVERIFY(!findVisibleItem(m_page, u"spinnerArc"_qs));
        m_app->window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_app->window.get()));
        QTest::keyClick(m_app->window.get(), Qt::Key_F5);
        QTRY_COMPARE(requests(kList), before + 2);
        QTRY_VERIFY(!m_list->refreshing());

        const int last = model().rowCount() - 1;
        const QString lower
            = model().data(model().index(last), ConversationListModel::KeyRole).toString();
        QVERIFY(lower != model().data(model().index(0), ConversationListModel::KeyRole).toString());
        QSignalSpy moved(&model(), &QAbstractItemModel::rowsMoved);
        QSignalSpy inserted(&model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model(), &QAbstractItemModel::modelReset);
        // Checked when the store publishes its new list, after the list's own handler.
        int atTopOnChange = -1;
        QObject::connect(
            &m_app->get<VisibleConversations>(), &VisibleConversations::changed, this, [&] {
                if (atTopOnChange < 0 && moved.count() > 0) {
                    atTopOnChange = row(lower);
                }
            });
        auto* home = qobject_cast<HomeController*>(
            findVisibleItem(root(), u"desktopFrame"_qs)->property("controller").value<QObject*>());
        QVERIFY(home);
        const int unreadBefore = home->unread();

        const QString from = lower.startsWith(u"group-") ? u"bob"_qs : lower;
        QVERIFY(m_demo->sendAs(
            from, lower.startsWith(u"group-") ? lower : kAliceId, u"moved to the top"_qs));
        QTRY_COMPARE(row(lower), 0);
        QCOMPARE(atTopOnChange, 0);
        QCOMPARE(moved.count(), 1);
        QCOMPARE(inserted.count() + removed.count() + reset.count(), 0);
        QCOMPARE(
            role(lower, ConversationListModel::PreviewRole).toString(), u"moved to the top"_qs);
        QVERIFY(!role(lower, ConversationListModel::TimeRole).toString().isEmpty());
        QTRY_COMPARE(home->unread(), unreadBefore + 1);
        QVERIFY(rowItem(lower));
    }

    // Three pinned fold behind the last row and one click shows them; exactly two never
    // fold. Pinning posts the request and greys the row at once.
    void pinnedRowsFold()
    {
        openSignedIn();
        const qint64 now = m_app->clock->nowMs();
        store(local(u"20001"_qs, now - 1000));
        store(local(u"20002"_qs, now - 2000));
        QTRY_VERIFY(row(u"20002"_qs) >= 0);
        const int all = model().rowCount();

        for (const QString& id : { kBobId, kCarolId }) {
            const int posts = requests(kTop);
            vt::test::await(
                m_list->runAction(id, ConversationListController::RowAction::top, m_page));
            // The list hears of the stored change on its own, after the write.
            QTRY_VERIFY(role(id, ConversationListModel::PinnedRole).toBool());
            QCOMPARE(stored(id)->isTop(), 1);
            QTRY_COMPARE(requests(kTop), posts + 1);
            QCOMPARE(m_demo->loopback()
                         .requestsTo(kTop)
                         .constLast()
                         .json()
                         .value(u"is_top")
                         .toVariant()
                         .toInt(),
                1);
        }
        QVERIFY(!model().folding());
        QCOMPARE(model().rowCount(), all);
        QCOMPARE(row(kBobId) < 2 && row(kCarolId) < 2, true);

        QCOMPARE(chooseFromMenu(u"20001"_qs, ConversationListController::RowAction::top).value(1),
            text("chat.isTop"));
        QTRY_VERIFY(model().folding());
        QCOMPARE(model().rowCount(), all - 3 + 1);
        QVERIFY(model()
                    .data(model().index(model().rowCount() - 1), ConversationListModel::FoldRole)
                    .toBool());
        QCOMPARE(row(kBobId), -1);
        QTRY_VERIFY(rowItem(QString()));
        QTRY_VERIFY(findVisibleItem(rowItem(QString()), u"foldArrowUp"_qs));

        click(rowItem(QString()));
        QTRY_COMPARE(model().rowCount(), all + 1);
        QVERIFY(model().expanded());
        QVERIFY(model().data(model().index(all), ConversationListModel::FoldRole).toBool());
        QTRY_VERIFY(findVisibleItem(rowItem(QString()), u"foldArrowDown"_qs));
        QCOMPARE(m_list->menuItemsFor(*model().conversationAt(row(kBobId))).value(1).label,
            text("chat.unTop"));
        QCOMPARE(model().rowCount(), all + 1);
    }

    // Mute posts the switch and shows the bell; unread while muted is a grey dot; a row
    // marked unread by hand shows the red dot with a stored count of 1; 120 unread is
    // "99+". Pin and mute keep their local change when the server refuses.
    void badgesAndMute()
    {
        openSignedIn();
        const qint64 now = m_app->clock->nowMs();
        store(local(u"20003"_qs, now - 500, 120));
        QTRY_COMPARE(role(u"20003"_qs, ConversationListModel::CountRole).toString(), u"99+"_qs);
        QCOMPARE(role(u"20003"_qs, ConversationListModel::BadgeRole).toInt(), int(Badge::count));
        QTRY_VERIFY(rowItem(u"20003"_qs));
        QCOMPARE(findVisibleItem(rowItem(u"20003"_qs), u"tileCount"_qs) != nullptr, true);

        const int posts = requests(kNotice);
        QCOMPARE(chooseFromMenu(kBobId, ConversationListController::RowAction::notice).value(3),
            text("chat.noVoice"));
        QTRY_COMPARE(stored(kBobId)->isNotice(), 0);
        QTRY_COMPARE(requests(kNotice), posts + 1);
        QCOMPARE(role(kBobId, ConversationListModel::BadgeRole).toInt(),
            stored(kBobId)->unread() > 0 ? int(Badge::greyDot) : int(Badge::muted));
        QCOMPARE(chooseFromMenu(kBobId, std::nullopt).value(3), text("chat.cancelNoVoice"));

        QVERIFY(m_demo->sendAs(u"bob"_qs, kAliceId, u"while muted"_qs));
        QTRY_COMPARE(role(kBobId, ConversationListModel::BadgeRole).toInt(), int(Badge::greyDot));
        QTRY_VERIFY(findVisibleItem(rowItem(kBobId), u"tileDot"_qs));

        chooseFromMenu(kCarolId, ConversationListController::RowAction::markUnread);
        QTRY_VERIFY(m_app->get<ManualUnreadNotifier>().contains(kCarolId));
        QTRY_COMPARE(role(kCarolId, ConversationListModel::BadgeRole).toInt(), int(Badge::redDot));
        QCOMPARE(stored(kCarolId)->unread(), 1);
        QVERIFY(m_app->get<ManualUnreadNotifier>().contains(kCarolId));

        // The server refuses: the local change stays.
        m_demo->loopback().setReply(kTop, ScriptedReply::envelope(500, {}, u"refused"_qs));
        m_demo->loopback().setReply(kNotice, ScriptedReply::envelope(500, {}, u"refused"_qs));
        vt::test::await(
            m_list->runAction(kCarolId, ConversationListController::RowAction::top, m_page));
        vt::test::await(
            m_list->runAction(kCarolId, ConversationListController::RowAction::notice, m_page));
        QCOMPARE(stored(kCarolId)->isTop(), 1);
        QCOMPARE(stored(kCarolId)->isNotice(), 0);
        QTRY_VERIFY(role(kCarolId, ConversationListModel::PinnedRole).toBool());
    }

    // Delete asks first: cancelled, the row stays but its hand-made unread mark is gone;
    // confirmed,
    // the request goes and the row and its messages leave. Hide removes the row. The system
    // conversation's menu has no delete.
    void deleteHideAndTheSystemMenu()
    {
        openSignedIn();
        auto& marks = m_app->get<ManualUnreadNotifier>();
        vt::test::await(
            m_list->runAction(kCarolId, ConversationListController::RowAction::markUnread, m_page));
        QVERIFY(marks.contains(kCarolId));
        const int posts = requests(kDelete);

        chooseFromMenu(kCarolId, ConversationListController::RowAction::remove);
        answerConfirm(false);
        negativeCheckPause(200); // what must not happen: the row leaving or a request going
        QVERIFY(row(kCarolId) >= 0);
        QVERIFY(!marks.contains(kCarolId));
        QCOMPARE(requests(kDelete), posts);

        // Bob's missed messages are stored by the catch-up, which may end after his row shows.
        QTRY_VERIFY(!vt::test::await(MessageDao(m_app->get<AppDatabase>()).messagesFor(kBobId, 100))
                         .isEmpty());
        chooseFromMenu(kBobId, ConversationListController::RowAction::remove);
        answerConfirm(true);
        QTRY_COMPARE(row(kBobId), -1);
        QTRY_COMPARE(requests(kDelete), posts + 1);
        QVERIFY(!stored(kBobId));
        QVERIFY(vt::test::await(MessageDao(m_app->get<AppDatabase>()).messagesFor(kBobId, 100))
                    .isEmpty());

        chooseFromMenu(kCarolId, ConversationListController::RowAction::hide);
        QTRY_COMPARE(row(kCarolId), -1);
        QVERIFY(stored(kCarolId));

        Conversation system(u"system"_qs, {}, {}, u"notice"_qs, m_app->clock->nowMs(), u"text"_qs,
            2, 0, 0, 0, 1, 0, 0, 0, {}, {});
        store(system);
        QTRY_VERIFY(rowItem(u"system"_qs));
        const QStringList labels = chooseFromMenu(u"system"_qs, std::nullopt);
        QCOMPARE(labels.size(), 4);
        QVERIFY(!labels.contains(text("chat.delChat")));
        QCOMPARE(role(u"system"_qs, ConversationListModel::NameRole).toString(),
            text("user.systemNotice"));
    }

    // The connection row follows the websocket and a click on it toasts and reconnects.
    void connectionRow()
    {
        openSignedIn();
        QCOMPARE(m_list->connection(), ConversationListController::Connection::None);
        QVERIFY(!findVisibleItem(m_page, u"connectionRow"_qs));

        m_demo->loopback().dropAllConnections();
        QTRY_COMPARE(m_list->connection(), ConversationListController::Connection::Disconnected);
        QTRY_VERIFY(findVisibleItem(m_page, u"connectionRow"_qs));
        QCOMPARE(findVisibleItem(m_page, u"connectionText"_qs)->property("text").toString(),
            text("chat.wsDisconnect"));

        const int handshakes = m_demo->loopback().handshakeCount();
        click(findVisibleItem(m_page, u"connectionRow"_qs));
        QTRY_COMPARE(m_toasts, QStringList { text("chat.reConnected") });
        QTRY_VERIFY(m_demo->loopback().handshakeCount() > handshakes);
        QTRY_COMPARE(m_list->connection(), ConversationListController::Connection::None);
        QTRY_VERIFY(!findVisibleItem(m_page, u"connectionRow"_qs));
    }

    // A live group call replaces the group's preview while it lasts.
    void liveCallLabel()
    {
        openSignedIn();
        const QString group = u"group-1"_qs;
        QTRY_VERIFY(row(group) >= 0);
        auto& calls = m_app->get<GroupCallPresenceTracker>();
        calls.onRoomEvent(
            { { u"room_id"_qs, group }, { u"live"_qs, true }, { u"members"_qs, 3 } }, {});
        QCOMPARE(role(group, ConversationListModel::LiveCallRole).toString(),
            text("group.callInProgress"));
        QCOMPARE(role(group, ConversationListModel::PreviewRole).toString(), QString());
        calls.onRoomEvent({ { u"room_id"_qs, group }, { u"live"_qs, false } }, {});
        QCOMPARE(role(group, ConversationListModel::LiveCallRole).toString(), QString());
    }

    // A row's parts follow its data: the count comes with unread messages, the draft's
    // prefix pushes the preview to its right and takes it back when the draft goes, and the
    // name stops short of the time.
    void rowPartsFollowItsData()
    {
        openSignedIn(QSize(420, 800));
        const QString id = u"20021"_qs;
        store(local(id, m_app->clock->nowMs() + 1000, 3));
        QQuickItem* tile = nullptr;
        QTRY_VERIFY((tile = rowItem(id)));
        const auto part = [&](const char16_t* name) {
            return findVisibleItem(rowItem(id), QString::fromUtf16(name));
        };
        QTRY_VERIFY(part(u"tileCount"));
        QQuickItem* name = part(u"tileName");
        QQuickItem* preview = part(u"tilePreview");
        QVERIFY(name && preview);
        QCOMPARE(name->property("text").toString(), u"Local 20021"_qs);
        QCOMPARE(preview->property("text").toString(), u"hi 20021"_qs);
        QCOMPARE(preview->x(), name->x());
        QVERIFY(name->x() + name->width() <= part(u"tileTime")->x());
        QVERIFY(!part(u"tilePrefix"));
        // The name shows: drawn over the row's background, not hidden under it.
        QTRY_VERIFY(showsInk(*m_app->window, name));

        auto& repo = m_app->get<ConversationRepository>();
        vt::test::await(repo.saveDraft(id, u"half"_qs));
        QTRY_VERIFY(part(u"tilePrefix"));
        QQuickItem* prefix = part(u"tilePrefix");
        QTRY_COMPARE(preview->property("text").toString(), u"half"_qs);
        QTRY_VERIFY(preview->x() >= prefix->x() + prefix->width());
        QCOMPARE(prefix->x(), name->x());

        vt::test::await(repo.saveDraft(id, QString()));
        QTRY_VERIFY(!part(u"tilePrefix"));
        QTRY_COMPARE(preview->x(), name->x());
        QCOMPARE(preview->property("text").toString(), u"hi 20021"_qs);
    }

    // On a desktop window the painted texts are on the desktop type scale, as the list's other
    // texts: the name 16, the preview 14, the time 13 pixels (not design sizes times the unit).
    void rowTextsOnTheDesktopScale()
    {
        openSignedIn();
        QVERIFY(waitSettled(kCarolId));
        const auto size = [&](const char16_t* name) {
            QQuickItem* text = findVisibleItem(rowItem(kCarolId), QString::fromUtf16(name));
            return text ? text->property("font").value<QFont>().pixelSize() : -1;
        };
        QCOMPARE(size(u"tileName"), 16);
        QCOMPARE(size(u"tilePreview"), 14);
        QCOMPARE(size(u"tileTime"), 13);
    }

    // The mention prefix stands whole on a window at its minimum width in every language; the
    // preview after it is what gives way, and keeps clear of the prefix.
    void mentionPrefixWholeInEveryLanguage_data() { addLanguageRows(); }
    void mentionPrefixWholeInEveryLanguage()
    {
        QFETCH(QString, language);
        openSignedIn(QSize(900, 800));
        m_app->get<AppI18n>().loadNow(language);
        const QString id = u"20031"_qs;
        for (const qint64 mentions : { 1, 12 }) {
            store(Conversation(id, u"产品小组"_qs, {}, u"@陈晓雨 明天的评审几点？还有别的安排吗"_qs,
                m_app->clock->nowMs() + 1000, u"text"_qs, 1, mentions, mentions, 0, 1, 0, 0, 0, {},
                {}));
            const QString expected = u'[' + QString::number(mentions)
                + text(mentions == 1 ? "message.remindMe.one" : "message.remindMe") + u']';
            QQuickItem* prefix = nullptr;
            QTRY_VERIFY((prefix = findVisibleItem(rowItem(id), u"tilePrefix"_qs))
                && prefix->property("text").toString() == expected);
            QTRY_VERIFY2(cutTexts(prefix).isEmpty(), qPrintable(expected));
            QQuickItem* preview = findVisibleItem(rowItem(id), u"tilePreview"_qs);
            QVERIFY(preview);
            QVERIFY(preview->x() >= prefix->x() + prefix->width());
            QVERIFY(preview->x() + preview->width()
                <= findVisibleItem(rowItem(id), u"tileTime"_qs)->x());
        }
    }

    // A row's second line keeps room for its text in every language, at the desktop's
    // minimum width and at 1280: after a mention prefix nearly a third of the line (30 %) is
    // left to the preview, and the live group-call label stands whole.
    void secondLineKeepsItsTextInEveryLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        const QStringList languages { u"zh-Hans"_qs, u"zh-Hant"_qs, u"en"_qs, u"ja"_qs, u"es"_qs,
            u"fr"_qs, u"de"_qs };
        for (const int width : { 900, 1280 }) {
            for (const QString& language : languages) {
                QTest::addRow("%s %d", qPrintable(language), width) << language << width;
            }
        }
    }
    void secondLineKeepsItsTextInEveryLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        openSignedIn(QSize(width, 800));
        m_app->get<AppI18n>().loadNow(language);
        const QString id = u"20032"_qs;
        for (const qint64 mentions : { 1, 12 }) {
            store(Conversation(id, u"产品小组"_qs, {}, u"@陈晓雨 明天的评审几点？还有别的安排吗"_qs,
                m_app->clock->nowMs() + 1000, u"text"_qs, 1, mentions, mentions, 0, 1, 0, 0, 0, {},
                {}));
            QQuickItem* prefix = nullptr;
            QTRY_VERIFY((prefix = findVisibleItem(rowItem(id), u"tilePrefix"_qs))
                && prefix->property("text").toString().startsWith(
                    u'[' + QString::number(mentions)));
            QQuickItem* preview = findVisibleItem(rowItem(id), u"tilePreview"_qs);
            QQuickItem* name = findVisibleItem(rowItem(id), u"tileName"_qs);
            QVERIFY(preview && name);
            const qreal line = findVisibleItem(rowItem(id), u"tileTime"_qs)->x() - name->x();
            QVERIFY2(preview->width() >= line * 0.3,
                qPrintable(prefix->property("text").toString() + u' '
                    + QString::number(preview->width()) + u'/' + QString::number(line)));
        }
        // A call runs in a group whose mentions were read.
        const QString group = u"group-1"_qs;
        store(Conversation(group, u"产品小组"_qs, {}, u"好的"_qs, m_app->clock->nowMs() + 2000,
            u"text"_qs, 1, 0, 0, 0, 1, 0, 0, 0, {}, {}));
        m_app->get<GroupCallPresenceTracker>().onRoomEvent(
            { { u"room_id"_qs, group }, { u"live"_qs, true }, { u"members"_qs, 3 } }, {});
        QQuickItem* live = nullptr;
        QTRY_VERIFY((live = findVisibleItem(rowItem(group), u"tileLiveCall"_qs))
            && live->property("text").toString() == text("group.callInProgress"));
        QVERIFY(!findVisibleItem(rowItem(group), u"tilePrefix"_qs));
        QTRY_VERIFY2(cutTexts(live).isEmpty(), qPrintable(text("group.callInProgress")));
    }

    // On the desktop a row opens beside the list and is shown selected; on the phone layout
    // it opens the chat route with its id encoded.
    void openingARow()
    {
        openSignedIn();
        auto* frame = findVisibleItem(root(), u"desktopFrame"_qs);
        QVERIFY(waitSettled(kCarolId));
        click(rowItem(kCarolId));
        QTRY_COMPARE(frame->property("selectedConversation").toString(), kCarolId);
        QTRY_VERIFY(findVisibleItem(frame, u"framedChat"_qs));
        QTRY_COMPARE(m_page->property("selectedId").toString(), kCarolId);
        QTRY_VERIFY(rowItem(kCarolId)->property("selected").toBool());
        QCOMPARE(m_app->get<AppRouter>().path(), u"/"_qs);

        // A list without an open callback pushes the route.
        ConversationListController bare(conversationListServices(m_app->container()), {});
        bare.open(u"a&b c"_qs);
        QTRY_COMPARE(m_app->get<AppRouter>().path(), u"/message/chat"_qs);
        const QString location = m_app->get<AppRouter>().pages().constLast().match.location;
        QCOMPARE(location, u"/message/chat?id=a%26b%20c"_qs);
    }

    // The home makes only the rows it shows; rows beyond the view are made ahead once the user
    // first scrolls.
    void rowsAheadOnlyAfterAScroll()
    {
        openSignedIn();
        const qint64 now = m_app->clock->nowMs();
        for (int i = 0; i < 40; ++i) {
            store(local(QString::number(30000 + i), now - (i + 1) * 60'000));
        }
        auto* list = findVisibleItem(m_page, u"conversationList"_qs);
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() >= 40);
        // Rows made and not parked for reuse, and those of them outside the view.
        const auto rows = [list] {
            int made = 0;
            int outside = 0;
            const qreal top = list->property("contentY").toReal();
            const qreal bottom = top + list->height();
            auto* content = list->property("contentItem").value<QQuickItem*>();
            for (QQuickItem* item : content->childItems()) {
                if (item->objectName() != u"conversationRow"_qs || !item->isVisible()) {
                    continue;
                }
                ++made;
                outside += item->y() >= bottom || item->y() + item->height() <= top ? 1 : 0;
            }
            return std::pair { made, outside };
        };
        QVERIFY(settledGrab(*m_app->window).width() > 0);
        QVERIFY(rows().first > 0);
        QCOMPARE(rows().second, 0);

        QVERIFY(QMetaObject::invokeMethod(list, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -800)));
        QTRY_VERIFY(!list->property("moving").toBool());
        QTRY_VERIFY(rows().second > 0);
    }

    // Pictures for looking at the list (only with VT_SCREENSHOT_DIR set): the frame at 1280
    // and the phone layout at 420, in VT_SCREENSHOT_LANG, with folding, badges, a draft, a
    // mention, a live call and the connection row.
    void screenshots_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("1280") << 1280;
        QTest::newRow("420") << 420;
    }
    void screenshots()
    {
        QFETCH(int, width);
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            QSKIP("VT_SCREENSHOT_DIR not set");
        }
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG", u"en"_qs);
        openSignedIn(QSize(width, 800));
        m_app->get<AppI18n>().loadNow(language);
        const qint64 now = m_app->clock->nowMs();
        auto& repo = m_app->get<ConversationRepository>();
        store(local(u"20011"_qs, now - 60'000, 120));
        store(local(u"20012"_qs, now - 3 * 3600'000, 5, 0));
        store(local(u"20013"_qs, now - 26 * 3600'000, 0, 0));
        store(Conversation(u"20014"_qs, u"Mention"_qs, {}, u"@you please look"_qs,
            now - 5 * 86400'000LL, u"text"_qs, 1, 2, 2, 0, 1, 0, 0, 0, {}, {}));
        vt::test::await(repo.saveDraft(u"20012"_qs, u"half written reply"_qs));
        for (const QString& id : { kBobId, kCarolId, u"20013"_qs }) {
            vt::test::await(
                m_list->runAction(id, ConversationListController::RowAction::top, m_page));
        }
        m_app->get<GroupCallPresenceTracker>().onRoomEvent(
            { { u"room_id"_qs, u"group-1"_qs }, { u"live"_qs, true }, { u"members"_qs, 3 } }, {});
        vt::test::await(m_list->runAction(
            u"20011"_qs, ConversationListController::RowAction::markUnread, m_page));
        settledGrab(*m_app->window)
            .save(QStringLiteral("%1/convlist-%2-%3.png").arg(dir, language).arg(width));
        m_list->toggleFold();
        m_demo->loopback().dropAllConnections();
        QTRY_COMPARE(m_list->connection(), ConversationListController::Connection::Disconnected);
        settledGrab(*m_app->window)
            .save(QStringLiteral("%1/convlist-%2-%3-open.png").arg(dir, language).arg(width));
    }
};

VT_TEST_MAIN(TestConversationList)
#include "test_conversation_list.moc"
