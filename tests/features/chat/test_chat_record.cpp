// The record search page against the demo backend, through the engine as the app composes
// it: pages of ten with the server's total, the type tabs and the keyword, the latest request
// winning, the context sheet growing without repeats, and the page on screen.

#include "screen_window.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/net/network_access.h"
#include "core/ui/desktop_flags.h"
#include "data/repo/conversation_repository.h"
#include "features/chat/chat_record_context.h"
#include "features/chat/chat_record_controller.h"
#include "features/chat/record_rows_model.h"

#include <QAbstractItemModelTester>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

const char* const kList = "/enterprise/im/getMessageList";
const char* const kContext = "/enterprise/im/getMessageContext";

QStringList msgIdsOf(const RecordRowsModel& rows)
{
    QStringList ids;
    for (int i = 0; i < rows.rowCount(); ++i) {
        ids << rows.data(rows.index(i, 0), RecordRowsModel::MsgIdRole).toString();
    }
    return ids;
}

QStringList bodiesOf(const RecordRowsModel& rows)
{
    QStringList bodies;
    for (int i = 0; i < rows.rowCount(); ++i) {
        bodies << rows.data(rows.index(i, 0), MessageListModel::BodyRole).toString();
    }
    return bodies;
}

} // namespace

class TestChatRecord : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;

    // Eight more texts in the product group, which the seed starts with three.
    void fillGroup()
    {
        for (int i = 1; i <= 8; ++i) {
            DemoMessage m;
            m.from = i % 2 ? bob : alice;
            m.to = productGroup;
            m.isGroup = true;
            m.content = QStringLiteral("进度同步 %1").arg(i);
            f->demo.store().addMessage(m);
        }
    }

    ChatRecordController* openRecord(const QString& location)
    {
        auto* c = f->open<ChatRecordController>(location);
        if (!c) {
            return nullptr;
        }
        QSignalSpy loaded(c, &ChatRecordController::pageLoaded);
        c->start();
        return loaded.wait(10000) ? c : nullptr;
    }

    // The rows the backend would send alice for these messages of her chat with bob.
    QJsonArray rowsOf(const QList<int>& positions)
    {
        const auto history = f->demo.store().history(alice, bob);
        QJsonArray rows;
        for (int at : positions) {
            rows << f->demo.store().messageJson(*history.at(at), alice);
        }
        return rows;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->start();
    }
    void cleanup() { f.reset(); }

    // Eleven messages make two pages: ten oldest first, then the eleventh; the requests
    // carry the conversation, the kind, the tab, the keyword and ten a page.
    void pagesOfTen()
    {
        fillGroup();
        auto* c = openRecord(u"/message/record?id=group-1&is_group=1"_qs);
        QVERIFY(c);
        QAbstractItemModelTester tester(c->results());
        QCOMPARE(c->total(), 11);
        QCOMPARE(c->pagerText(), u"1 / 2"_qs);
        QCOMPARE(c->results()->rowCount(), 10);
        QVERIFY(!c->canPrevious() && c->canNext());
        for (int i = 1; i < c->results()->rowCount(); ++i) {
            QVERIFY(
                c->results()->messageAt(i - 1).sendTime() <= c->results()->messageAt(i).sendTime());
        }
        // The newest ten, the oldest of them first.
        QCOMPARE(bodiesOf(*c->results()).first(), u"收到"_qs);
        QCOMPARE(bodiesOf(*c->results()).last(), u"进度同步 8"_qs);

        c->nextPage();
        QVERIFY(c->loading() && !c->canNext() && !c->canPrevious());
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(c->pagerText(), u"2 / 2"_qs);
        QCOMPARE(bodiesOf(*c->results()), QStringList { u"大家好，这是产品小组"_qs });
        QVERIFY(c->canPrevious() && !c->canNext());
        const QJsonObject body = f->lastBody(kList);
        QCOMPARE(body.value(u"toContactId").toString(), productGroup);
        QCOMPARE(body.value(u"is_group").toInt(), 1);
        QCOMPARE(body.value(u"type").toString(), u"all"_qs);
        QCOMPARE(body.value(u"keywords").toString(), QString());
        QCOMPARE(body.value(u"page").toInt(), 2);
        QCOMPARE(body.value(u"limit").toInt(), 10);

        c->previousPage();
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(c->pagerText(), u"1 / 2"_qs);
        // One message fewer on the server: page 2 no longer exists, the page comes back to 1.
        f->demo.store().messages().removeIf(
            [](const DemoMessage& m) { return m.content == u"进度同步 8"; });
        c->nextPage();
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(c->total(), 10);
        QCOMPARE(c->pagerText(), u"1 / 1"_qs);
        QVERIFY(!c->canPrevious() && !c->canNext());
    }

    // Tabs filter by type; no match is page 1 of 1 with "nothing here", both arrows off.
    void tabsAndEmptyResults()
    {
        // The group's kind comes from the stored conversation, whatever the link said.
        auto* c = openRecord(u"/message/record?id=10002&is_group=x"_qs);
        QVERIFY(c);
        QCOMPARE(c->total(), 15);
        c->selectTab(u"image"_qs);
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(c->total(), 1);
        QCOMPARE(c->results()->messageAt(0).type(), u"image"_qs);
        QCOMPARE(f->lastBody(kList).value(u"type").toString(), u"image"_qs);
        QCOMPARE(f->lastBody(kList).value(u"is_group").toInt(), 0);

        // A tap on the picture opens the viewer over the page's pictures.
        c->openContent(0);
        QCOMPARE(f->router().location().section(QLatin1Char('?'), 0, 0), u"/media/image"_qs);
        f->router().pop();

        const int requests = f->requests(kList);
        c->selectTab(u"image"_qs); // the selected tab again: nothing
        c->selectTab(u"money"_qs); // not a tab
        QCOMPARE(f->requests(kList), requests);

        c->toggleSearch();
        c->search(u"没有这样的话"_qs);
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(c->results()->rowCount(), 0);
        QCOMPARE(c->total(), 0);
        QCOMPARE(c->pagerText(), u"1 / 1"_qs);
        QVERIFY(!c->canPrevious() && !c->canNext());
    }

    // A keyword (trimmed) finds the one text; entering search mode keeps the results, leaving
    // it loads again without the keyword, on page 1, with the tab chosen before.
    void keywordSearch()
    {
        auto* c = openRecord(u"/message/record?id=10002"_qs);
        QVERIFY(c);
        c->selectTab(u"text"_qs);
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(c->total(), 4);
        const int requests = f->requests(kList);
        c->toggleSearch();
        QVERIFY(c->searchMode());
        QCOMPARE(f->requests(kList), requests);
        QCOMPARE(c->results()->rowCount(), 4);

        c->search(u"  收到 "_qs);
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(f->lastBody(kList).value(u"keywords").toString(), u"收到"_qs);
        QCOMPARE(f->lastBody(kList).value(u"type").toString(), u"text"_qs);
        QCOMPARE(bodiesOf(*c->results()), QStringList { u"都收到了 👍"_qs });
        QCOMPARE(c->pagerText(), u"1 / 1"_qs);

        c->toggleSearch();
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QVERIFY(!c->searchMode());
        QCOMPARE(c->keyword(), QString());
        QCOMPARE(f->lastBody(kList).value(u"keywords").toString(), QString());
        QCOMPARE(f->lastBody(kList).value(u"type").toString(), u"text"_qs);
        QCOMPARE(c->total(), 4);
    }

    // Quick tab switches: the first tab's answer comes last and is dropped, so the list
    // shows the last tab's results only.
    void latestTabWins()
    {
        auto* c = openRecord(u"/message/record?id=10002"_qs);
        QVERIFY(c);
        ScriptedReply stale = ScriptedReply::page(rowsOf({ 0, 1, 2 }), 3);
        stale.delayMs = 400;
        f->demo.loopback().queueReply(QString::fromLatin1(kList), stale);
        int finished = 0;
        QObject watcher;
        QObject::connect(&f->container->get<NetworkAccess>().manager(),
            &QNetworkAccessManager::finished, &watcher, [&finished](QNetworkReply* reply) {
                finished += reply->url().path() == QLatin1String(kList) ? 1 : 0;
            });
        QSignalSpy loaded(c, &ChatRecordController::pageLoaded);

        c->selectTab(u"image"_qs);
        c->selectTab(u"text"_qs);
        QVERIFY(loaded.wait());
        QCOMPARE(c->type(), u"text"_qs);
        QCOMPARE(c->total(), 4);
        // The image tab's answer arrives afterwards and changes nothing.
        QTRY_COMPARE(finished, 2);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(c->total(), 4);
        QCOMPARE(c->results()->rowCount(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(c->results()->messageAt(i).type(), u"text"_qs);
        }
        QVERIFY(!c->loading());
    }

    // The context of a found message; "view more" towards older messages puts them first
    // and never repeats one already shown, even when the server sends it again.
    void contextViewMore()
    {
        auto* c = openRecord(u"/message/record?id=10002"_qs);
        QVERIFY(c);
        c->toggleSearch();
        c->search(u"收到"_qs);
        QVERIFY(waitFor(c, &ChatRecordController::pageLoaded));
        QCOMPARE(c->results()->rowCount(), 1);
        const QString found = c->results()->messageAt(0).msgId().value_or(QString());
        QVERIFY(!found.isEmpty());

        QSignalSpy ready(c, &ChatRecordController::contextReady);
        c->openContext(0);
        QVERIFY(ready.wait());
        auto* context = ready.first().first().value<ChatRecordContext*>();
        QVERIFY(context);
        QAbstractItemModelTester tester(context->rows());
        QCOMPARE(context->anchor(), found);
        QCOMPARE(f->lastBody(kContext).value(u"direction").toInt(), 0);
        QCOMPARE(f->lastBody(kContext).value(u"msg_id").toString(), found);
        const auto history = f->demo.store().history(alice, bob);
        // Five before it, it, and the three after it.
        QStringList want;
        for (int i = 6; i < 15; ++i) {
            want << history.at(i)->msgId;
        }
        QCOMPARE(msgIdsOf(*context->rows()), want);

        // The server answers with two older messages and two already shown.
        f->demo.loopback().queueReply(
            QString::fromLatin1(kContext), ScriptedReply::envelope(0, rowsOf({ 4, 5, 6, 7 })));
        context->loadOlder();
        QVERIFY(context->loading());
        context->loadOlder(); // ignored while one runs
        QVERIFY(waitFor(context, &ChatRecordContext::settled));
        QCOMPARE(f->requests(kContext), 2);
        QCOMPARE(f->lastBody(kContext).value(u"direction").toInt(), 1);
        QCOMPARE(f->lastBody(kContext).value(u"msg_id").toString(), history.at(6)->msgId);
        want.prepend(history.at(5)->msgId);
        want.prepend(history.at(4)->msgId);
        QCOMPARE(msgIdsOf(*context->rows()), want);

        // The backend's own answer: the four oldest.
        context->loadOlder();
        QVERIFY(waitFor(context, &ChatRecordContext::settled));
        QCOMPARE(context->rows()->rowCount(), 15);
        want.clear();
        for (const DemoMessage* m : history) {
            want << m->msgId;
        }
        QCOMPARE(msgIdsOf(*context->rows()), want);

        // Nothing newer than the last: "no data", the list unchanged.
        context->loadNewer();
        QVERIFY(waitFor(context, &ChatRecordContext::settled));
        QTRY_COMPARE(f->toasts.value(f->toasts.size() - 1), f->tr("common.noData"));
        QCOMPARE(msgIdsOf(*context->rows()), want);
        QVERIFY(!context->loading());
    }

    // An id that names no conversation: the toast, and back to the root.
    void unknownConversation()
    {
        auto* c = f->open<ChatRecordController>(u"/message/record?id=nobody&is_group=1"_qs);
        QVERIFY(c);
        const int requests = f->requests(kList);
        c->start();
        QTRY_COMPARE(f->top(), u"/"_qs);
        QTRY_COMPARE(f->toasts.value(f->toasts.size() - 1), f->tr("group.noContact"));
        QCOMPARE(f->requests(kList), requests);
    }

    // The page on a wide and a narrow window: tabs, results, pager; search mode shows the
    // context links, and one opens the sheet with the found message.
    void pageOnScreen_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1280;
        QTest::newRow("narrow") << 420;
    }
    void pageOnScreen()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Chat/(ChatRecordPage|Record)"_qs));
        f->container->get<DesktopFlags>().setFeatures(true);
        f->container->get<DesktopFlags>().setShell(true);
        // One route for the whole walk: the desktop frame is not left in between.
        f->router().go(u"/message/record?id=10002"_qs);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(width));
        const QString suffix = u"-"_qs + QString::number(width);

        QTRY_VERIFY(w.find(u"recordPager"_qs));
        ChatRecordController* c = nullptr;
        for (QQuickItem* i = w.find(u"recordPager"_qs); i && !c; i = i->parentItem()) {
            c = qobject_cast<ChatRecordController*>(i->property("controller").value<QObject*>());
        }
        QVERIFY(c);
        QTRY_COMPARE(w.find(u"recordPager"_qs)->property("text").toString(), u"1 / 2"_qs);
        QVERIFY(w.find(u"recordTab_all"_qs));
        QVERIFY(!w.find(u"recordContextLink"_qs));
        w.screenshot(u"record-all"_qs + suffix);

        QQuickItem* toggle = w.find(u"recordSearchToggle"_qs);
        QVERIFY(toggle);
        QTest::mouseClick(&w.window, Qt::LeftButton, {},
            toggle->mapToScene(QPointF(toggle->width() / 2, toggle->height() / 2)).toPoint());
        QTRY_VERIFY(w.find(u"recordKeywordField"_qs));
        QTRY_VERIFY(w.find(u"recordKeywordField"_qs)->hasActiveFocus());
        QTRY_VERIFY(w.find(u"recordContextLink"_qs));
        for (const char key : { 'z', 'z', 'q' }) {
            QTest::keyClick(&w.window, key);
        }
        QTest::keyClick(&w.window, Qt::Key_Return);
        QTRY_VERIFY(w.find(u"recordEmpty"_qs));
        w.screenshot(u"record-empty"_qs + suffix);

        // The text that matches, then the sheet around it.
        QQuickItem* field = w.find(u"recordKeywordField"_qs);
        field->setProperty("text", u"收到"_qs);
        QMetaObject::invokeMethod(field, "accepted");
        QTRY_VERIFY(w.find(u"recordContextLink"_qs));
        QTRY_VERIFY(!c->loading() && c->results()->rowCount() == 1);
        w.screenshot(u"record-search"_qs + suffix);
        // Clicked again only while no request left (a click during the list's layout misses).
        const int asked = f->requests(kContext);
        for (int attempt = 0; attempt < 3 && f->requests(kContext) == asked; ++attempt) {
            QQuickItem* link = w.find(u"recordContextLink"_qs);
            QTest::mouseClick(&w.window, Qt::LeftButton, {},
                link->mapToScene(QPointF(link->width() / 2, link->height() / 2)).toPoint());
            (void)QTest::qWaitFor([&] { return f->requests(kContext) > asked; }, 2000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.find(u"recordContextList"_qs), 15000);
        QTRY_VERIFY(w.find(u"recordContextList"_qs)->property("count").toInt() == 9);
        QVERIFY(w.find(u"recordContextOlder"_qs));
        w.screenshot(u"record-context"_qs + suffix);
        // The sheet may still be sliding in: clicked where its close button is now.
        for (int attempt = 0; attempt < 5 && w.find(u"recordContextList"_qs); ++attempt) {
            QQuickItem* close = w.find(u"recordContextClose"_qs);
            QVERIFY(close);
            QTest::mouseClick(&w.window, Qt::LeftButton, {},
                close->mapToScene(QPointF(close->width() / 2, close->height() / 2)).toPoint());
            (void)QTest::qWaitFor([&] { return !w.find(u"recordContextList"_qs); }, 1000);
        }
        QTRY_VERIFY(!w.find(u"recordContextList"_qs));
        // The sheet's answer lands (and hands the context back) before the engine goes.
        QTRY_VERIFY(c->findChildren<ChatRecordContext*>().isEmpty());
    }
};

VT_TEST_MAIN(TestChatRecord)
#include "test_chat_record.moc"
