// The message menu and its actions through the real composition: the engine's services
// against the demo backend, the chat page in a window with its dialog layer, the menu opened
// by a right click on a row and answered through the popup it opened.
#include "chat_screen.h"
#include "composition/services/services.h"
#include "hostile_name.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/i18n/app_i18n.h"
#include "core/media/net_image_provider.h"
#include "core/notify/notice_bus.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "data/repo/conversation_repository.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_window_controller.h"
#include "features/chat/composer_controller.h"
#include "features/chat/forward_picker.h"
#include "features/chat/forward_picker_model.h"
#include "features/chat/message_menu_geometry.h"
#include "features/report/report_form_controller.h"
#include "waits.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace vt;
using namespace vt::test;

namespace {

// The message row delegate showing list row `row`.
QQuickItem* bubbleRow(QQuickItem* item, int row)
{
    if (item->property("isSystem").isValid() && item->property("index").toInt() == row
        && item->isVisible()) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = bubbleRow(child, row)) {
            return found;
        }
    }
    return nullptr;
}

const QString kUndo = QStringLiteral("/enterprise/im/undoMessage");
const QString kDelete = QStringLiteral("/enterprise/im/delMessage");
const QString kForward = QStringLiteral("/enterprise/im/forwardMessage");

} // namespace

class TestMessageActions : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;
    std::unique_ptr<ScreenWindow> w;

    [[nodiscard]] QQuickItem* root() const { return w ? w->root : nullptr; }
    [[nodiscard]] QQuickWindow* window() const { return &w->window; }
    [[nodiscard]] ChatController* controller() const
    {
        return root() ? shownChat(root()) : nullptr;
    }
    [[nodiscard]] QQuickItem* page() const
    {
        const QList<QQuickItem*> pages = visibleItems(root(), u"chatBody"_qs);
        return pages.isEmpty() ? nullptr : pages.at(0)->parentItem();
    }
    [[nodiscard]] Dialogs& dialogs() const { return f->container->get<Dialogs>(); }
    [[nodiscard]] QString t(const char* key) const { return f->tr(key); }
    [[nodiscard]] int requests(const QString& path) const { return f->requests(path); }

    void showChat(const QString& id, QSize size = QSize(1280, 3200))
    {
        w = std::make_unique<ScreenWindow>(*f->container);
        vt::installNetImages(w->engine, *f->container);
        QVERIFY(showChatPage(*w, id, size.width(), size.height()));
        QTRY_VERIFY(controller() && controller()->window()->entered());
        QTRY_VERIFY(controller()->window()->messages()->rowCount() > 0);
    }

    // The row of the window holding a message whose content is `content`; -1 for none.
    [[nodiscard]] int rowOf(const QString& content) const
    {
        MessageListModel* m = controller()->window()->messages();
        for (int i = 0; i < m->rowCount(); ++i) {
            if (m->messageAt(i).content() == content) {
                return i;
            }
        }
        return -1;
    }

    // Right-clicks (or long-presses) the bubble of `row` and waits for the menu it opens.
    QObject* openMenu(int row, bool longPress = false)
    {
        QSignalSpy opened(&dialogs(), &Dialogs::popupOpened);
        // The row is on screen where it stays (the list has settled).
        const std::optional<QPointF> at = settledCentre([&] {
            QQuickItem* item = bubbleRow(root(), row);
            const QList<QQuickItem*> bubbles
                = item ? visibleItems(item, u"bubble"_qs) : QList<QQuickItem*>();
            return bubbles.isEmpty() ? item : bubbles.at(0);
        });
        if (!at) {
            return nullptr;
        }
        if (longPress) {
            QTest::mousePress(window(), Qt::LeftButton, {}, at->toPoint());
            const bool held = opened.wait(5000);
            QTest::mouseRelease(window(), Qt::LeftButton, {}, at->toPoint());
            if (!held) {
                return nullptr;
            }
        } else {
            QTest::mouseClick(window(), Qt::RightButton, {}, at->toPoint());
        }
        if (opened.isEmpty() && !opened.wait(5000)) {
            return nullptr;
        }
        return opened.at(0).at(0).value<QObject*>();
    }
    // The labels of an open menu, either form.
    static QStringList labelsOf(QObject* menu)
    {
        QStringList labels;
        QVariantList rows = menu->property("items").toList();
        if (rows.isEmpty()) {
            rows = menu->property("entries").toList();
        }
        for (const QVariant& item : rows) {
            labels << item.toMap().value(u"label"_qs).toString();
        }
        return labels;
    }
    // Opens the menu of `row` and answers it with `action` (none: dismissed).
    QStringList choose(int row, std::optional<MessageAction> action)
    {
        QObject* menu = openMenu(row);
        if (!menu) {
            return {};
        }
        const QStringList labels = labelsOf(menu);
        const QVariant value = action ? QVariant(int(*action)) : QVariant();
        QMetaObject::invokeMethod(menu, "done", Q_ARG(QVariant, value));
        return labels;
    }
    // Answers the confirmation that opens next.
    void answerConfirm(bool yes)
    {
        QObject* box = nullptr;
        QTRY_VERIFY((box = dialogs().currentPopup()) && box->property("message").isValid());
        QCOMPARE(box->property("message").toString(), t("message.delMsgConfirm"));
        QMetaObject::invokeMethod(box, "done", Q_ARG(QVariant, yes));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>([](ComposedFixture& g) {
            // The seed's times are real ones: the page's clock starts at the real time.
            g.clock->setNow(QDateTime::currentMSecsSinceEpoch());
        });
        f->start();
    }
    void cleanup()
    {
        // A popup's answer lands before its engine goes.
        if (f && w) {
            if (QObject* popup = dialogs().currentPopup()) {
                QMetaObject::invokeMethod(popup, "close");
            }
            QTRY_VERIFY(!dialogs().currentPopup());
        }
        // The page goes the way the host drops it, while its context still stands.
        if (root()) {
            root()->setProperty("conversationId", QString());
            QTRY_VERIFY(!controller());
        }
        w.reset();
        f.reset();
    }

    // The card's place, in design units on a 750 × 1334 screen.
    void geometry_data()
    {
        QTest::addColumn<QPointF>("anchor");
        QTest::addColumn<int>("count");
        QTest::addColumn<qreal>("topInset");
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<bool>("above");
        QTest::addColumn<QPointF>("topLeft");
        QTest::addColumn<qreal>("tipX");
        const QSizeF screen(750, 1334);
        // One cell: 136 × 174, centred over the press.
        QTest::newRow("one, low") << QPointF(375, 700) << 1 << 0.0 << QSizeF(136, 174) << true
                                  << QPointF(307, 700 - 174 - 26) << 68.0;
        // Six: two rows, the second holding one cell.
        QTest::newRow("six, low") << QPointF(375, 700) << 6 << 0.0 << QSizeF(584, 326) << true
                                  << QPointF(83, 700 - 326 - 26) << 292.0;
        // Too near the top: below the point, triangle up.
        QTest::newRow("near top") << QPointF(375, 200) << 5 << 0.0 << QSizeF(584, 174) << false
                                  << QPointF(83, 210) << 292.0;
        // Exactly fits above: 216 − 174 − 26 = 16 = the margin.
        QTest::newRow("just fits") << QPointF(375, 216) << 5 << 0.0 << QSizeF(584, 174) << true
                                   << QPointF(83, 16) << 292.0;
        // The same press under a 40-unit inset no longer fits.
        QTest::newRow("inset") << QPointF(375, 216) << 5 << 40.0 << QSizeF(584, 174) << false
                               << QPointF(83, 226) << 292.0;
        // Left edge: the card stays 16 inside; the tip keeps 28 from the corner.
        QTest::newRow("left edge")
            << QPointF(5, 700) << 3 << 0.0 << QSizeF(360, 174) << true << QPointF(16, 500) << 28.0;
        QTest::newRow("left, tip free")
            << QPointF(60, 700) << 3 << 0.0 << QSizeF(360, 174) << true << QPointF(16, 500) << 44.0;
        // Right edge: left = 750 − 360 − 16.
        QTest::newRow("right edge") << QPointF(745, 700) << 3 << 0.0 << QSizeF(360, 174) << true
                                    << QPointF(374, 500) << 332.0;
        // A card wider than the screen keeps the left margin.
        QTest::newRow("narrow screen") << QPointF(100, 700) << 7 << 0.0 << QSizeF(584, 326) << true
                                       << QPointF(16, 348) << 84.0;
    }
    void geometry()
    {
        QFETCH(QPointF, anchor);
        QFETCH(int, count);
        QFETCH(qreal, topInset);
        QFETCH(QSizeF, size);
        QFETCH(bool, above);
        QFETCH(QPointF, topLeft);
        QFETCH(qreal, tipX);
        const QSizeF screen = QTest::currentDataTag() == QByteArray("narrow screen")
            ? QSizeF(500, 1334)
            : QSizeF(750, 1334);
        const MessageMenuGeometry g = MessageMenuGeometry::compute(anchor, count, screen, topInset);
        QCOMPARE(QSizeF(g.width, g.height), size);
        QCOMPARE(g.above, above);
        QCOMPARE(QPointF(g.left, g.top), topLeft);
        QCOMPARE(g.tipX, tipX);
        // With a unit every length scales.
        const MessageMenuGeometry half
            = MessageMenuGeometry::compute(anchor / 2, count, screen / 2, topInset / 2, 0.5);
        QCOMPARE(QSizeF(half.width, half.height), size / 2);
        QCOMPARE(half.above, above);
        QCOMPARE(QPointF(half.left, half.top), topLeft / 2);
    }

    // Both forms show the same actions in the same order; dismissing does nothing.
    void menuForms()
    {
        showChat(bob);
        const int row = rowOf(u"晚上一起吃饭吗？"_qs);
        QVERIFY(row >= 0);
        const QStringList expected { t("message.copy"), t("message.forward"), t("message.quote"),
            t("report.title") };

        f->container->get<DesktopFlags>().setFeatures(true);
        QObject* menu = openMenu(row);
        QVERIFY(menu);
        QVERIFY(menu->property("items").isValid());
        QCOMPARE(labelsOf(menu), expected);
        QMetaObject::invokeMethod(menu, "done", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY2(!dialogs().currentPopup(),
            dialogs().currentPopup() ? dialogs().currentPopup()->metaObject()->className() : "");

        // On the desktop a long press is only a press.
        {
            QSignalSpy opened(&dialogs(), &Dialogs::popupOpened);
            QQuickItem* bubble = visibleItems(bubbleRow(root(), row), u"bubble"_qs).value(0);
            QVERIFY(bubble);
            const QPoint at = bubble->mapToScene(QPointF(bubble->width() / 2, 10)).toPoint();
            QTest::mousePress(window(), Qt::LeftButton, {}, at);
            negativeCheckPause(1500); // proves the press never turns into a menu
            QCOMPARE(opened.count(), 0);
            QTest::mouseRelease(window(), Qt::LeftButton, {}, at);
        }

        // On a phone a long press opens the card as a right click does.
        f->container->get<DesktopFlags>().setFeatures(false);
        menu = openMenu(row, true);
        QVERIFY(menu);
        QCOMPARE(labelsOf(menu), expected);
        const QVariantMap g = menu->property("geometry").toMap();
        QCOMPARE(g.value(u"columns"_qs).toInt(), 4);
        QCOMPARE(g.value(u"rows"_qs).toInt(), 1);
        QTRY_COMPARE(
            visibleItems(qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>()),
                u"messageMenuCell"_qs)
                .size(),
            4);
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!dialogs().currentPopup());
        QCOMPARE(f->toasts, QStringList());

        // The user's own recent text: recall and delete too, no report.
        const int mine = rowOf(u"好呀，七点楼下见"_qs);
        QCOMPARE(choose(mine, std::nullopt),
            QStringList({ t("message.undo"), t("message.copy"), t("message.forward"),
                t("message.quote"), t("common.del") }));
        QTRY_VERIFY(!dialogs().currentPopup());
    }

    // Choosing Quote hands the keyboard to the composer's field, from the desktop's menu and
    // from the phone's card, also when voice mode had hidden the field: typing goes on there.
    void quoteFocusesTheField_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("voice");
        QTest::newRow("desktop menu") << true << 1280 << false;
        QTest::newRow("phone card") << false << 420 << false;
        QTest::newRow("phone card from voice mode") << false << 420 << true;
    }
    void quoteFocusesTheField()
    {
        QFETCH(bool, desktop);
        QFETCH(int, width);
        QFETCH(bool, voice);
        f->container->get<DesktopFlags>().setFeatures(desktop);
        showChat(bob, QSize(width, 800));
        ChatController* c = controller();
        const int row = rowOf(u"晚上一起吃饭吗？"_qs);
        QVERIFY(row >= 0);
        QQuickItem* field = findItem(root(), u"composerField"_qs);
        QVERIFY(field);
        if (voice) {
            c->composer()->toggleVoice();
            QTRY_VERIFY(c->composer()->voiceMode());
        }
        // The field does not hold the keyboard when the menu opens.
        field->setFocus(false);
        QTRY_VERIFY(!field->hasActiveFocus());
        choose(row, MessageAction::quote);
        QTRY_VERIFY(!dialogs().currentPopup());
        QTRY_VERIFY(!c->composer()->quoteText().isEmpty());
        QTRY_VERIFY(!c->composer()->voiceMode());
        QTRY_VERIFY(field->hasActiveFocus());
        QTest::keyClick(window(), 'o');
        QTest::keyClick(window(), 'k');
        QTRY_COMPARE(c->composer()->text(), u"ok"_qs);
    }

    // The phone card of the user's own text on a 420 window in each language: every label
    // whole ("Zurückziehen" shrinks a little rather than lose its end).
    void cardLabelsWhole_data() { addLanguageRows(); }
    void cardLabelsWhole()
    {
        QFETCH(QString, language);
        f->container->get<AppI18n>().loadNow(language);
        f->container->get<DesktopFlags>().setFeatures(false);
        showChat(bob, QSize(420, 800));
        const int row = rowOf(u"好呀，七点楼下见"_qs);
        QVERIFY(row >= 0);
        QObject* menu = openMenu(row);
        QVERIFY(menu);
        QCOMPARE(labelsOf(menu).size(), 5);
        auto* card = qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>());
        QTRY_COMPARE(visibleItems(card, u"messageMenuCell"_qs).size(), 5);
        const QStringList cut = cutTexts(card);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_qs)));
        // A label breaks only between words or at a soft hyphen.
        const QList<QQuickItem*> cells = visibleItems(card, u"messageMenuCell"_qs);
        for (QQuickItem* cell : cells) {
            const QList<QQuickItem*> parts = cell->childItems().value(0)->childItems();
            for (QQuickItem* part : parts) {
                if (part->inherits("QQuickText")) {
                    const QString text = part->property("text").toString();
                    const int breaks = int(text.count(u' ') + text.count(QChar::SoftHyphen));
                    QVERIFY2(part->property("lineCount").toInt() <= breaks + 1, qPrintable(text));
                }
            }
        }
        QMetaObject::invokeMethod(menu, "close");
        QTRY_VERIFY(!dialogs().currentPopup());
    }

    // The row of the window holding the message stored under `key`; -1 for none.
    [[nodiscard]] int rowOfKey(qint64 key) const
    {
        MessageListModel* m = controller()->window()->messages();
        for (int i = 0; i < m->rowCount(); ++i) {
            if (m->messageAt(i).localId() == key) {
                return i;
            }
        }
        return -1;
    }
    // True when the row stored under `key` is a recall line that shows only the notice.
    [[nodiscard]] bool showsRecallNotice(qint64 key) const
    {
        MessageListModel* m = controller()->window()->messages();
        const int row = rowOfKey(key);
        if (row < 0 || m->messageAt(row).isUndo() != 1) {
            return false;
        }
        const QModelIndex at = m->index(row);
        return m->data(at, MessageListModel::FormRole).toString() == u"system"
            && m->data(at, MessageListModel::SystemTextRole).toString() == t("message.undoMsged")
            && m->data(at, MessageListModel::BodyRole).toString().isEmpty();
    }
    // The texts of the visible system lines.
    [[nodiscard]] QStringList systemLines() const
    {
        QStringList out;
        for (QQuickItem* line : visibleItems(root(), u"systemLine"_qs)) {
            out << line->property("text").toString();
        }
        return out;
    }

    // Recall posts the request and the bubble becomes the recall line, the text kept only in
    // the store; its re-edit link puts the text back into the composer, on this page and
    // after the chat is opened again, within the recall window only.
    void recall()
    {
        showChat(bob);
        ChatController* c = controller();
        const QString text = u"好呀，七点楼下见"_qs;
        const int row = rowOf(text);
        QVERIFY(row >= 0);
        const Message sent = c->window()->messages()->messageAt(row);
        const qint64 key = sent.localId().value_or(-1);
        const int before = requests(kUndo);
        choose(row, MessageAction::undo);
        QTRY_COMPARE(requests(kUndo), before + 1);
        const QJsonObject body = f->demo.loopback().requestsTo(kUndo).constLast().json();
        QCOMPARE(body.value(u"msg_id").toString(), sent.msgId().value_or(QString()));
        QTRY_VERIFY(showsRecallNotice(key));
        QCOMPARE(c->window()->messages()->messageAt(rowOfKey(key)).content(), text);
        QTRY_VERIFY(c->window()->actions()->reeditKeys().contains(QVariant(key)));
        QTRY_COMPARE(visibleItems(root(), u"reeditLink"_qs).size(), 1);
        QVERIFY(!systemLines().contains(text));
        click(visibleItems(root(), u"reeditLink"_qs).constFirst());
        QTRY_COMPARE(c->composer()->property("text").toString(), text);
        QCOMPARE(f->toasts, QStringList());

        // The chat opened again: the store still has the text, so the link is back.
        w.reset();
        showChat(bob);
        QTRY_VERIFY(showsRecallNotice(key));
        QTRY_COMPARE(visibleItems(root(), u"reeditLink"_qs).size(), 1);
        click(visibleItems(root(), u"reeditLink"_qs).constFirst());
        QTRY_COMPARE(controller()->composer()->property("text").toString(), text);

        // Opened once the recall window has passed: the notice without the link.
        const qint64 window = f->session().state().config.chatInfo.redoTime;
        QVERIFY(window > 0);
        w.reset();
        f->clock->setNow(sent.sendTime() + window * 1000);
        showChat(bob);
        QTRY_VERIFY(showsRecallNotice(key));
        QTRY_VERIFY(systemLines().contains(t("message.undoMsged")));
        QVERIFY(controller()->window()->actions()->reeditKeys().isEmpty());
        QCOMPARE(visibleItems(root(), u"reeditLink"_qs).size(), 0);
    }

    // Recalls made on another device of the user's arrive as events: the row becomes the
    // recall line with the re-edit link, giving back the text the event carried, or the stored
    // one when the event carries none. Another person's recall gets no link.
    void recallFromAnotherDevice()
    {
        showChat(bob);
        const DemoMessage first = f->send(alice, bob, u"在另一台电脑上发的"_qs);
        const DemoMessage second = f->send(alice, bob, u"这条也撤回了"_qs);
        const DemoMessage theirs = f->send(bob, alice, u"对方说的话"_qs);
        QTRY_VERIFY(
            rowOf(first.content) >= 0 && rowOf(second.content) >= 0 && rowOf(theirs.content) >= 0);
        ChatController* c = controller();
        const auto keyOf = [c, this](const QString& content) {
            return c->window()->messages()->messageAt(rowOf(content)).localId().value_or(-1);
        };
        const qint64 firstKey = keyOf(first.content);
        const qint64 secondKey = keyOf(second.content);
        const qint64 theirKey = keyOf(theirs.content);
        const auto recallEvent = [](const DemoMessage& m, const QString& to, const QString& from) {
            return QJsonObject { { u"toContactId"_qs, to }, { u"toUser"_qs, from },
                { u"id"_qs, m.serverId }, { u"msg_id"_qs, m.msgId } };
        };
        QJsonObject withText = recallEvent(first, bob, alice);
        withText.insert(u"content"_qs, u"在另一台电脑上发的（改过）"_qs);
        f->pushEvent(u"undoMessage"_qs, withText);
        f->pushEvent(u"undoMessage"_qs, recallEvent(second, bob, alice));
        f->pushEvent(u"undoMessage"_qs, recallEvent(theirs, alice, bob));
        QTRY_VERIFY(showsRecallNotice(firstKey) && showsRecallNotice(secondKey)
            && showsRecallNotice(theirKey));
        QTRY_COMPARE(visibleItems(root(), u"reeditLink"_qs).size(), 2);
        const QVariantList keys = c->window()->actions()->reeditKeys();
        QVERIFY(keys.contains(QVariant(firstKey)) && keys.contains(QVariant(secondKey)));
        QVERIFY(!keys.contains(QVariant(theirKey)));
        QVERIFY(!systemLines().contains(theirs.content));

        c->window()->actions()->reedit(rowOfKey(firstKey));
        QTRY_COMPARE(c->composer()->property("text").toString(), u"在另一台电脑上发的（改过）"_qs);
        c->window()->actions()->reedit(rowOfKey(secondKey));
        QTRY_COMPARE(c->composer()->property("text").toString(), second.content);
        // Another person's recalled row gives nothing back.
        c->window()->actions()->reedit(rowOfKey(theirKey));
        QCOMPARE(c->composer()->property("text").toString(), second.content);
    }

    // Delete asks first; a server failure keeps the row and shows its message once, and the
    // next try removes the row.
    void deleteMessage()
    {
        showChat(bob);
        ChatController* c = controller();
        const QString text = u"好呀，七点楼下见"_qs;
        const int before = requests(kDelete);

        // Cancelled: nothing posted.
        choose(rowOf(text), MessageAction::remove);
        answerConfirm(false);
        QTRY_VERIFY(!dialogs().currentPopup());
        QCOMPARE(requests(kDelete), before);

        f->demo.loopback().queueReply(
            kDelete, ScriptedReply::envelope(1, {}, QStringLiteral("服务器开小差了")));
        choose(rowOf(text), MessageAction::remove);
        answerConfirm(true);
        QTRY_COMPARE(requests(kDelete), before + 1);
        QTRY_COMPARE(f->toasts.count(u"服务器开小差了"_qs), 1);
        negativeCheckPause(100); // the row is not removed after all
        QVERIFY(rowOf(text) >= 0);
        QCOMPARE(f->toasts.count(u"服务器开小差了"_qs), 1);

        choose(rowOf(text), MessageAction::remove);
        answerConfirm(true);
        QTRY_COMPARE(requests(kDelete), before + 2);
        QTRY_COMPARE(rowOf(text), -1);
        QVERIFY(c->window()->messages()->rowCount() > 0);
    }

    // A tap on an avatar: someone else's opens their detail page (with the group in a
    // group chat), one's own opens the profile.
    void avatarTaps_data()
    {
        QTest::addColumn<QString>("conversation");
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("location");
        QTest::newRow("peer") << bob << bob << u"/contacts/detail?id=10002"_qs;
        QTest::newRow("own") << bob << alice << u"/mine/profile"_qs;
        QTest::newRow("member of a group")
            << productGroup << carol << u"/contacts/detail?id=10003&group_id=group-1"_qs;
    }
    void avatarTaps()
    {
        QFETCH(QString, conversation);
        QFETCH(QString, sender);
        QFETCH(QString, location);
        showChat(conversation);
        MessageListModel* m = controller()->window()->messages();
        int row = -1;
        for (int i = 0; i < m->rowCount() && row < 0; ++i) {
            const Message& message = m->messageAt(i);
            if (message.fromUserId() == sender && message.isUndo() != 1
                && message.type() == u"text") {
                row = i;
            }
        }
        QVERIFY(row >= 0);
        const std::optional<QPointF> at = settledCentre([&] {
            QQuickItem* item = bubbleRow(root(), row);
            const QList<QQuickItem*> avatars
                = item ? visibleItems(item, u"avatar"_qs) : QList<QQuickItem*>();
            return avatars.isEmpty() ? nullptr : avatars.at(0);
        });
        QVERIFY(at);
        auto& router = f->container->get<AppRouter>();
        QTest::mouseClick(window(), Qt::LeftButton, {}, at->toPoint());
        QTRY_COMPARE(router.location(), location);
        QVERIFY(!dialogs().currentPopup());
    }

    // After a recall or a delete of the message the conversation row previews, the row
    // previews the newest message that still shows its content, at once.
    void previewFollowsRecallAndDelete()
    {
        showChat(bob);
        ChatController* c = controller();
        const auto preview = [this] {
            const std::optional<Conversation> row = f->conversation(bob);
            return row ? row->lastContent() : u"(none)"_qs;
        };
        const auto timeOf = [this](const QString& content) {
            for (const Message& m : f->messages(bob)) {
                if (m.content() == content) {
                    return m.sendTime();
                }
            }
            return qint64(-1);
        };
        const QString newest = u"[!1f44d] 没问题"_qs;
        const QString older = u"好呀，七点楼下见"_qs;
        QTRY_COMPARE(preview(), newest);

        const QString mine = u"这条马上撤回"_qs;
        ComposerController& k = *c->composer();
        k.edit(mine, int(mine.size()), int(mine.size()));
        vt::test::await(k.sendNow());
        QTRY_VERIFY(rowOf(mine) >= 0);
        QTRY_COMPARE(preview(), mine);
        QTRY_VERIFY(c->window()->messages()->messageAt(rowOf(mine)).serverId().has_value());

        choose(rowOf(mine), MessageAction::undo);
        QTRY_COMPARE(preview(), newest);
        QCOMPARE(f->conversation(bob)->lastSendTime(), timeOf(newest));

        choose(rowOf(newest), MessageAction::remove);
        answerConfirm(true);
        QTRY_COMPARE(rowOf(newest), -1);
        QTRY_COMPARE(preview(), older);
        QCOMPARE(f->conversation(bob)->lastSendTime(), timeOf(older));
        QCOMPARE(f->conversation(bob)->lastType(), u"text"_qs);
    }

    // Copy puts the plain text on the clipboard with emoji tokens as characters; a picture
    // copies its address.
    void copy()
    {
        showChat(bob);
        choose(rowOf(u"[!1f44d] 没问题"_qs), MessageAction::copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8("👍 没问题"));
        // The toast says it was done, not the action's name.
        QTRY_COMPARE(f->toasts, QStringList({ t("message.copied") }));

        const QString photo = f->demo.loopback().apiBase() + u"/demo/media/photo.jpg"_qs;
        const int picture = rowOf(photo);
        QVERIFY(picture >= 0);
        choose(picture, MessageAction::copy);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), photo);
    }

    // Two targets picked as B then A are posted in that order with the message id.
    void forwardInPickOrder()
    {
        showChat(bob);
        ChatController* c = controller();
        const int row = rowOf(u"晚上一起吃饭吗？"_qs);
        const QString msgId = c->window()->messages()->messageAt(row).msgId().value_or(QString());
        QVERIFY(!msgId.isEmpty());
        QSignalSpy opened(&f->container->get<ForwardPicker>(), &ForwardPicker::opened);
        choose(row, MessageAction::forward);
        QTRY_COMPARE(opened.size(), 1);
        auto* model = opened.at(0).at(0).value<ForwardPickerModel*>();
        QTRY_VERIFY(!model->loading());
        const auto rowFor = [model](const QString& id) {
            for (int i = 0; i < model->rowCount(); ++i) {
                if (model->data(model->index(i), ForwardPickerModel::IdRole) == id) {
                    return i;
                }
            }
            return -1;
        };
        // The chat the message comes from is not offered.
        QCOMPARE(rowFor(bob), -1);
        QVERIFY(rowFor(carol) >= 0 && rowFor(productGroup) >= 0);
        QVERIFY(rowFor(carol) < rowFor(productGroup));
        QObject* sheet = nullptr;
        QTRY_VERIFY((sheet = dialogs().currentPopup()) != nullptr);
        // Complete with nothing picked keeps the sheet open.
        QVERIFY(!model->complete());
        QTRY_COMPARE(f->toasts, QStringList({ t("message.chooseUser") }));
        model->toggle(rowFor(productGroup));
        model->toggle(rowFor(carol));
        QCOMPARE(model->selectedCount(), 2);
        const int before = requests(kForward);
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, true));
        QTRY_COMPARE(requests(kForward), before + 1);
        const QJsonObject body = f->demo.loopback().requestsTo(kForward).constLast().json();
        QCOMPARE(body.value(u"msg_id").toString(), msgId);
        QCOMPARE(body.value(u"user_ids").toArray(), QJsonArray({ productGroup, carol }));
    }

    // No push brings a forward's copies back to this device: the targets' list rows still
    // move to the forwarded message, a person's and a group's alike.
    void forwardMovesTargetRows()
    {
        showChat(bob);
        ChatController* c = controller();
        const QString content = u"晚上一起吃饭吗？"_qs;
        const int row = rowOf(content);
        QVERIFY(row >= 0);
        auto& conversations = f->container->get<ConversationRepository>();
        QHash<QString, qint64> before;
        for (const QString& id : { carol, productGroup }) {
            const std::optional<Conversation> stored = vt::test::await(conversations.find(id));
            QVERIFY(stored);
            QVERIFY(stored->lastContent() != content);
            before.insert(id, stored->lastSendTime());
        }
        // A moment after the rows were stored.
        f->clock->advance(1000);
        QSignalSpy opened(&f->container->get<ForwardPicker>(), &ForwardPicker::opened);
        choose(row, MessageAction::forward);
        QTRY_COMPARE(opened.size(), 1);
        auto* model = opened.at(0).at(0).value<ForwardPickerModel*>();
        QTRY_VERIFY(!model->loading());
        for (int i = 0; i < model->rowCount(); ++i) {
            const QString id = model->data(model->index(i), ForwardPickerModel::IdRole).toString();
            if (id == carol || id == productGroup) {
                model->toggle(i);
            }
        }
        QCOMPARE(model->selectedCount(), 2);
        QObject* sheet = nullptr;
        QTRY_VERIFY((sheet = dialogs().currentPopup()) != nullptr);
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, true));
        for (const QString& id : { carol, productGroup }) {
            std::optional<Conversation> now;
            QTRY_VERIFY2_WITH_TIMEOUT((now = vt::test::await(conversations.find(id)))
                    && now->lastContent() == content && now->lastSendTime() > before.value(id),
                qPrintable(id + u' ' + (now ? now->lastContent() : QString()) + u' '
                    + QString::number(now ? now->lastSendTime() : -1) + u' '
                    + QString::number(before.value(id))),
                10000);
        }
        // The chat the message came from keeps its own row.
        QCOMPARE(c->conversationId(), bob);
    }

    // Five picks at most; unpicking one makes room again.
    void sixthPickRefused()
    {
        NoticeBus& notices = f->container->get<NoticeBus>();
        ForwardPickerModel model(notices, f->container->get<AppI18n>());
        QList<ForwardTarget> targets;
        for (int i = 1; i <= 7; ++i) {
            targets.append(ForwardTarget {
                QString::number(i), QStringLiteral("friend %1").arg(i), {}, i == 7 ? 1 : 0, {} });
        }
        model.setCandidates(targets);
        for (int i = 0; i < 5; ++i) {
            model.toggle(i);
        }
        model.toggle(5);
        QCOMPARE(model.selectedCount(), 5);
        QTRY_COMPARE(f->toasts, QStringList({ t("message.forwardLimit") }));
        model.toggle(1);
        model.toggle(6);
        QStringList order;
        for (const ForwardTarget& target : model.selected()) {
            order << target.id;
        }
        QCOMPARE(order, QStringList({ u"1"_qs, u"3"_qs, u"4"_qs, u"5"_qs, u"7"_qs }));
        QCOMPARE(model.data(model.index(6), ForwardPickerModel::LabelRole).toString(),
            t("common.nameNote")
                .replace(u"{name}"_qs, u"friend 7"_qs)
                .replace(u"{note}"_qs, t("user.group")));
        // A keyword narrows the rows; the picks stay.
        model.setKeyword(u" FRIEND 2 "_qs);
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.selectedCount(), 5);
    }

    // A message still going out (no server id, no msg_id) offers no forward, and a forward
    // asked for anyway opens nothing.
    void noForwardWhileGoing()
    {
        showChat(bob);
        ChatController* c = controller();
        const qint64 now = f->clock->nowMs();
        const Message going(std::nullopt, std::nullopt, std::nullopt, u"local-going"_qs, bob, alice,
            u"陈晓雨"_qs, {}, bob, bob, u"text"_qs, u"on its way"_qs, now, {}, {}, 0, 1, 0, 0,
            u"going"_qs, {});
        vt::test::await(MessageDao(f->db()).upsertMessages({ going }));
        QTRY_VERIFY(rowOf(u"on its way"_qs) >= 0);
        const Message shown = c->window()->messages()->messageAt(rowOf(u"on its way"_qs));
        QVERIFY(!c->window()->actions()->actionsFor(shown).contains(MessageAction::forward));
        QSignalSpy opened(&f->container->get<ForwardPicker>(), &ForwardPicker::opened);
        vt::test::await(c->window()->actions()->run(page(), shown, MessageAction::forward));
        QCOMPARE(opened.size(), 0);
        QVERIFY(!dialogs().currentPopup());
    }

    // The record's sheet shows a group name that its members chose as every screen does:
    // without direction overrides, cut to one short line.
    void groupCallRecordShowsShownName()
    {
        vt::test::await(
            f->container->get<ConversationRepository>().renameLocal(productGroup, hostileName()));
        const qint64 now = f->clock->nowMs();
        const Message record(std::nullopt, 990002, u"call-record-2"_qs, std::nullopt, productGroup,
            bob, u"王博"_qs, {}, productGroup, alice, u"webrtc"_qs, u"00:42"_qs, now - 60'000, {},
            QJsonObject { { u"type"_qs, 0 }, { u"group_call"_qs, 1 }, { u"callTime"_qs, 42 },
                { u"participants"_qs, 1 } },
            1, 1, 0, 0, u"sent"_qs, {});
        vt::test::await(MessageDao(f->db()).upsertMessages({ record }));
        showChat(productGroup);
        ChatController* c = controller();
        int row = -1;
        QTRY_VERIFY((row = [c] {
            for (int i = 0; i < c->window()->messages()->rowCount(); ++i) {
                if (c->window()->messages()->messageAt(i).type() == u"webrtc") {
                    return i;
                }
            }
            return -1;
        }()) >= 0);
        QSignalSpy opened(&dialogs(), &Dialogs::popupOpened);
        c->window()->content()->open(row);
        QTRY_COMPARE(opened.size(), 1);
        QTRY_COMPARE(visibleItems(window()->contentItem(), u"recordGroupName"_qs).size(), 1);
        QCOMPARE(visibleItems(window()->contentItem(), u"recordGroupName"_qs)
                     .at(0)
                     ->property("text")
                     .toString(),
            hostileNameShown());
    }

    // A tap on a group-call record opens its sheet; its button opens the group-call page.
    void groupCallRecord()
    {
        const qint64 now = f->clock->nowMs();
        const Message record(std::nullopt, 990001, u"call-record-1"_qs, std::nullopt, productGroup,
            bob, u"王博"_qs, {}, productGroup, alice, u"webrtc"_qs, u"12:05"_qs, now - 60'000, {},
            QJsonObject { { u"type"_qs, 0 }, { u"group_call"_qs, 1 }, { u"callTime"_qs, 725 },
                { u"participants"_qs, 3 } },
            1, 1, 0, 0, u"sent"_qs, {});
        vt::test::await(MessageDao(f->db()).upsertMessages({ record }));
        showChat(productGroup);
        ChatController* c = controller();
        int row = -1;
        QTRY_VERIFY((row = [c] {
            for (int i = 0; i < c->window()->messages()->rowCount(); ++i) {
                if (c->window()->messages()->messageAt(i).type() == u"webrtc") {
                    return i;
                }
            }
            return -1;
        }()) >= 0);
        QSignalSpy opened(&dialogs(), &Dialogs::popupOpened);
        c->window()->content()->open(row);
        QTRY_COMPARE(opened.size(), 1);
        QTRY_COMPARE(visibleItems(window()->contentItem(), u"recordValue"_qs).size(), 2);
        QCOMPARE(visibleItems(window()->contentItem(), u"recordValue"_qs)
                     .at(0)
                     ->property("text")
                     .toString(),
            u"12:05"_qs);
        QCOMPARE(visibleItems(window()->contentItem(), u"recordValue"_qs)
                     .at(1)
                     ->property("text")
                     .toString(),
            f->container->get<AppI18n>().t(u"group.callPeople"_qs, { { u"n"_qs, 3 } }));
        QCOMPARE(
            visibleItems(window()->contentItem(), u"recordGroupName"_qs).at(0)->property("text"),
            QVariant(u"产品小组"_qs));
        const QString chatAt = f->top();
        QObject* sheet = opened.at(0).at(0).value<QObject*>();
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(!dialogs().currentPopup());
        QCOMPARE(f->top(), chatAt);

        // While a call runs in the group the button joins it: the group-call page opens.
        f->container->get<GroupCallPresenceTracker>().onRoomEvent(
            { { u"room_id"_qs, productGroup }, { u"live"_qs, true }, { u"members"_qs, 2 } }, {});
        c->window()->content()->open(row);
        QTRY_COMPARE(opened.size(), 2);
        const QList<QQuickItem*> buttons = visibleItems(window()->contentItem(), u"recordCall"_qs);
        QTRY_VERIFY(!visibleItems(window()->contentItem(), u"recordCall"_qs).isEmpty());
        QCOMPARE(visibleItems(window()->contentItem(), u"recordCall"_qs)
                     .at(0)
                     ->childItems()
                     .at(0)
                     ->property("text")
                     .toString(),
            t("group.callLiveJoin"));
        QMetaObject::invokeMethod(
            opened.at(1).at(0).value<QObject*>(), "done", Q_ARG(QVariant, u"call"_qs));
        QTRY_COMPARE(f->top(),
            u"/message/group/call?id=group-1&name=%E4%BA%A7%E5%93%81%E5%B0%8F%E7%BB%84"_qs);
        QVERIFY(f->toasts.isEmpty());
    }

    // The report entry opens the report sheet on the message: a one-to-one chat sends no
    // group id.
    void reportSheet()
    {
        showChat(bob);
        const int row = rowOf(u"晚上一起吃饭吗？"_qs);
        const Message message = controller()->window()->messages()->messageAt(row);
        QSignalSpy opened(&dialogs(), &Dialogs::popupOpened);
        choose(row, MessageAction::report);
        QTRY_COMPARE(opened.size(), 2);
        QObject* sheet = opened.at(1).at(0).value<QObject*>();
        auto* form = sheet->property("contentProperties")
                         .toMap()
                         .value(u"controller"_qs)
                         .value<ReportFormController*>();
        QVERIFY(form);
        QCOMPARE(form->preview(), u"晚上一起吃饭吗？"_qs);
        QCOMPARE(form->target(),
            ReportTarget::message(QString(), message.msgId().value_or(QString()),
                u"晚上一起吃饭吗？"_qs, message.serverId().value_or(0), bob,
                message.fromUserName()));
        QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(!dialogs().currentPopup());
        QCOMPARE(f->toasts, QStringList());
    }

    // Pictures of both menu forms (only with VT_SCREENSHOT_DIR set), in VT_SCREENSHOT_LANG.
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
        f->container->get<AppI18n>().loadNow(language);
        f->container->get<DesktopFlags>().setFeatures(width > 500);
        showChat(bob, QSize(width, 800));
        QTRY_VERIFY(rowOf(u"好呀，七点楼下见"_qs) >= 0);
        const int row = rowOf(u"好呀，七点楼下见"_qs);
        QObject* menu = openMenu(row);
        QVERIFY(menu);
        settledGrab(*window()).save(
            QStringLiteral("%1/menu-%2-%3.png").arg(dir, language).arg(width));
        QMetaObject::invokeMethod(menu, "done", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(!dialogs().currentPopup());
        // The forward picker with two picks.
        QSignalSpy picker(&f->container->get<ForwardPicker>(), &ForwardPicker::opened);
        choose(row, MessageAction::forward);
        QTRY_COMPARE(picker.size(), 1);
        auto* model = picker.at(0).at(0).value<ForwardPickerModel*>();
        QTRY_VERIFY(!model->loading() && model->rowCount() >= 2);
        model->toggle(1);
        model->toggle(0);
        settledGrab(*window()).save(
            QStringLiteral("%1/forward-%2-%3.png").arg(dir, language).arg(width));
        QMetaObject::invokeMethod(dialogs().currentPopup(), "done", Q_ARG(QVariant, QVariant()));
        QTRY_VERIFY(!dialogs().currentPopup());
        if (width <= 500) {
            return;
        }
        // The card form on the wide window too.
        f->container->get<DesktopFlags>().setFeatures(false);
        menu = openMenu(row);
        QVERIFY(menu);
        settledGrab(*window()).save(
            QStringLiteral("%1/card-%2-%3.png").arg(dir, language).arg(width));
        QMetaObject::invokeMethod(menu, "close");
    }
};

VT_TEST_MAIN(TestMessageActions)
#include "test_message_actions.moc"
