// The composer through the real composition: the chat page's controller built by the
// feature's factory over the engine's services, against the demo backend with alice signed
// in (she owns the seed group, bob 王博 manages it, carol 李卡洛 is a member). The logic is
// driven without a screen; the last cases put the page in a window for the keys and the
// input method.
#include "chat_screen.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "composition/chat_pages.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/ui/desktop_flags.h"
#include "data/repo/conversation_repository.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_window_controller.h"
#include "features/chat/composer_controller.h"
#include "features/chat/member_picker_model.h"
#include "features/chat_panels/composer_panels.h"
#include "waits.h"

#include <QAbstractItemModelTester>
#include <QInputMethodEvent>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vt;
using namespace vt::test;

namespace {

const QString kSend = QStringLiteral("/enterprise/im/sendMessage");
const QString kMembers = QStringLiteral("/enterprise/group/groupUserList");

int rowOf(const MemberPickerModel& model, const QString& id)
{
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.data(model.index(i), MemberPickerModel::MemberIdRole).toString() == id) {
            return i;
        }
    }
    return -1;
}

Message stored(const QString& conversation, const QString& from, const QString& name, int n,
    qint64 sendTime, qint64 isGroup)
{
    return Message(std::nullopt, 800000 + n, QStringLiteral("q-%1").arg(n), std::nullopt,
        conversation, from, name, {}, conversation, alice, u"text"_qs,
        QStringLiteral("quoted %1").arg(n), sendTime, {}, {}, isGroup, 0, 0, 0, u"sent"_qs, {});
}

} // namespace

class TestComposer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;

    std::unique_ptr<ChatController> open(const QString& id)
    {
        std::unique_ptr<ChatController> c(makeChatController(*f->container, id, false, nullptr));
        if (!QTest::qWaitFor([&c] { return c->header()->exists(); }, 5000)) {
            qWarning("the conversation did not load");
        }
        return c;
    }
    [[nodiscard]] QJsonObject lastSent() const { return f->lastBody(kSend); }
    [[nodiscard]] int sends() const { return f->requests(kSend); }
    // Types as the field reports committed text: the caret at the end.
    static void type(ComposerController& k, const QString& more)
    {
        const QString text = k.text() + more;
        k.edit(text, int(text.size()), int(text.size()));
    }
    void pick(ComposerController& k, const QStringList& ids)
    {
        k.openMemberPicker();
        MemberPickerModel* picker = k.picker();
        QVERIFY(picker);
        QTRY_VERIFY(!picker->loading());
        for (const QString& id : ids) {
            const int row = rowOf(*picker, id);
            QVERIFY2(row >= 0, qPrintable(id));
            picker->toggle(row);
        }
        k.finishMemberPicker(true);
    }
    [[nodiscard]] QString t(const QString& key) const { return f->tr(key); }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->startSignedIn();
    }
    void cleanup() { f.reset(); }

    // Picked mentions go to the server as the message's mention list, with or without a
    // blank after the name; a deleted one goes nowhere; the all-members entry mentions
    // everybody.
    void mentionsReachTheServer()
    {
        auto c = open(productGroup);
        ComposerController& k = *c->composer();
        QTRY_VERIFY(k.isGroup() && k.canSpeak());

        QSignalSpy asked(&k, &ComposerController::memberPickerRequested);
        k.openMemberPicker();
        QCOMPARE(asked.count(), 1);
        MemberPickerModel* picker = k.picker();
        QAbstractItemModelTester tester(
            picker, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QTRY_VERIFY(!picker->loading());
        QVERIFY(!picker->failed());
        // alice is left out; bob manages the group, so everybody is offered first.
        QCOMPARE(picker->rowCount(), 3);
        QVERIFY(picker->data(picker->index(0), MemberPickerModel::AllMembersRole).toBool());
        QCOMPARE(picker->data(picker->index(0), MemberPickerModel::DisplayNameRole).toString(),
            t(u"chat.allUser"_qs));
        QCOMPARE(rowOf(*picker, alice), -1);
        // A keyword hides everybody's entry and filters by name or pinyin.
        picker->setKeyword(u"WANG"_qs);
        QCOMPARE(picker->rowCount(), 1);
        QCOMPARE(rowOf(*picker, bob), 0);
        picker->toggle(0);
        QCOMPARE(picker->pickedCount(), 1);
        picker->setKeyword(QString());
        QCOMPARE(picker->rowCount(), 3);
        QVERIFY(picker->data(picker->index(rowOf(*picker, bob)), MemberPickerModel::PickedRole)
                    .toBool());
        k.finishMemberPicker(true);
        QCOMPARE(k.text(), u"@王博 "_qs);
        QCOMPARE(k.caret(), 4);

        type(k, u"hi"_qs);
        const int before = sends();
        vt::test::await(k.sendNow());
        QCOMPARE(k.text(), QString());
        QVERIFY(k.mentions().isEmpty());
        QTRY_COMPARE(sends(), before + 1);
        QCOMPARE(lastSent().value(u"content").toString(), u"@王博 hi"_qs);
        QCOMPARE(lastSent().value(u"at").toArray(), QJsonArray { bob });

        // No blank after the name: the text or punctuation runs straight on, and the member
        // is still mentioned.
        int sent = before + 1;
        for (const QString& text : { u"@王博你好"_qs, u"@王博，你好"_qs }) {
            pick(k, { bob });
            k.edit(text, int(text.size()), int(text.size()));
            vt::test::await(k.sendNow());
            ++sent;
            QTRY_COMPARE(sends(), sent);
            QCOMPARE(lastSent().value(u"content").toString(), text);
            QCOMPARE(lastSent().value(u"at").toArray(), QJsonArray { bob });
        }
        // Picked, then deleted from the text: nobody.
        pick(k, { bob });
        k.edit(u"你好"_qs, 2, 2);
        vt::test::await(k.sendNow());
        ++sent;
        QTRY_COMPARE(sends(), sent);
        QCOMPARE(lastSent().value(u"at").toArray(), QJsonArray());

        // Everybody.
        pick(k, { GroupMember::kAllMembersId });
        QCOMPARE(k.text(), u"@"_qs + t(u"chat.allUser"_qs) + u" "_qs);
        type(k, u"meeting"_qs);
        vt::test::await(k.sendNow());
        ++sent;
        QTRY_COMPARE(sends(), sent);
        QCOMPARE(lastSent().value(u"at").toArray(), QJsonArray { u"0"_qs });
        // The message row itself carries the ids too.
        const auto mentionsAll = [this] {
            const QList<Message> rows = f->messages(productGroup);
            return std::any_of(rows.cbegin(), rows.cend(),
                [](const Message& m) { return m.at() == QStringList { u"0"_qs }; });
        };
        QTRY_VERIFY(mentionsAll());
        // The server holds the mention list; an answer played from bob's account arrives live.
        QCOMPARE(f->demo.store().messages().constLast().at, QStringList { u"0"_qs });
        QVERIFY(f->demo.sendAs(u"bob"_qs, productGroup, u"收到 👍"_qs));
        QTRY_COMPARE(c->window()->messages()->messageAt(0).content(), u"收到 👍"_qs);
    }

    // Picking the same member twice inserts once; unticking a kept member neither forgets
    // it nor touches the text; cancelling hands nothing over.
    void pickingTwiceAndCancelling()
    {
        auto c = open(productGroup);
        ComposerController& k = *c->composer();
        pick(k, { bob });
        pick(k, {});
        QCOMPARE(k.text(), u"@王博 "_qs);
        // Opened with bob picked: ticked; unticking and completing keeps him.
        k.openMemberPicker();
        MemberPickerModel* picker = k.picker();
        QTRY_VERIFY(!picker->loading());
        QCOMPARE(picker->pickedCount(), 1);
        picker->toggle(rowOf(*picker, bob));
        picker->toggle(rowOf(*picker, carol));
        k.finishMemberPicker(false);
        QCOMPARE(k.text(), u"@王博 "_qs);
        QCOMPARE(k.mentions().size(), 1);
        pick(k, { bob });
        QCOMPARE(k.text(), u"@王博 "_qs);
        QCOMPARE(k.mentions().size(), 1);
    }

    // The failed member fetch shows as failed; the next opening asks again.
    void failedFetchIsAskedAgain()
    {
        auto c = open(productGroup);
        ComposerController& k = *c->composer();
        // The page reads no member list of its own (role tags come with the messages); the
        // picker asks on its own.
        QTRY_VERIFY(c->header()->exists());
        QCOMPARE(int(f->demo.loopback().requestsTo(kMembers).size()), 0);
        f->demo.loopback().queueReply(kMembers, ScriptedReply::envelope(500, {}, u"boom"_qs));
        const int before = int(f->demo.loopback().requestsTo(kMembers).size());
        k.openMemberPicker();
        QTRY_VERIFY(!k.picker()->loading());
        QVERIFY(k.picker()->failed());
        QCOMPARE(k.picker()->rowCount(), 0);
        // The picks made before still come back on complete.
        k.finishMemberPicker(true);
        k.openMemberPicker();
        QTRY_VERIFY(!k.picker()->loading());
        QVERIFY(!k.picker()->failed());
        QCOMPARE(k.picker()->rowCount(), 3);
        const int after = int(f->demo.loopback().requestsTo(kMembers).size());
        k.finishMemberPicker(false);
        // Kept now: a third opening does not ask.
        k.openMemberPicker();
        QTRY_VERIFY(!k.picker()->loading());
        QCOMPARE(int(f->demo.loopback().requestsTo(kMembers).size()), after);
        QVERIFY(after > before);
        k.finishMemberPicker(false);
        // Any change of the session state drops the kept lists.
        GlobalConfig config = f->session().state().config;
        config.raw.insert(u"fileUpload"_qs, QJsonObject { { u"size"_qs, u"20"_qs } });
        f->session().applyConfig(config);
        k.openMemberPicker();
        QTRY_VERIFY(!k.picker()->loading());
        QCOMPARE(int(f->demo.loopback().requestsTo(kMembers).size()), after + 1);
    }

    // The insertion rule: the selection is replaced, an invalid one means the end, and an
    // insertion past the limit is dropped. Typed text past the limit is cut.
    void insertion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::newRow("caret inside") << u"helo"_qs << 3 << 3 << u"l"_qs << u"hello"_qs << 4;
        QTest::newRow("selection replaced")
            << u"a big cat"_qs << 2 << 5 << u"😀"_qs << u"a 😀 cat"_qs << 4;
        QTest::newRow("backwards selection") << u"abcd"_qs << 3 << 1 << u"-"_qs << u"a-d"_qs << 2;
        QTest::newRow("no selection: the end") << u"ab"_qs << -1 << -1 << u"!"_qs << u"ab!"_qs << 3;
        QTest::newRow("past the text: the end") << u"ab"_qs << 9 << 9 << u"!"_qs << u"ab!"_qs << 3;
        const QString full(ComposerController::kMaxLength - 1, u'x');
        QTest::newRow("to the limit")
            << full << -1 << -1 << u"😀"_qs << full + u"😀"_qs << int(full.size()) + 2;
        QTest::newRow("past the limit")
            << full + u"y"_qs << -1 << -1 << u"z"_qs << full + u"y"_qs << -1;
    }
    void insertion()
    {
        QFETCH(QString, text);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QString, inserted);
        QFETCH(QString, result);
        QFETCH(int, caret);
        auto c = open(bob);
        ComposerController& k = *c->composer();
        k.edit(text, start, end);
        QSignalSpy replaced(&k, &ComposerController::textReplaced);
        k.insertAtCaret(inserted);
        QCOMPARE(k.text(), result);
        if (caret < 0) {
            QCOMPARE(replaced.count(), 0);
        } else {
            QCOMPARE(replaced.count(), 1);
            QCOMPARE(replaced.at(0).at(1).toInt(), caret);
        }
    }
    void typedPastTheLimit()
    {
        auto c = open(bob);
        ComposerController& k = *c->composer();
        QSignalSpy replaced(&k, &ComposerController::textReplaced);
        const QString pasted = QString(ComposerController::kMaxLength, u'好') + u"多"_qs;
        k.edit(pasted, int(pasted.size()), int(pasted.size()));
        QCOMPARE(ComposerController::lengthOf(k.text()), ComposerController::kMaxLength);
        QCOMPARE(replaced.count(), 1);
        // Emoji count as one character each.
        QCOMPARE(ComposerController::lengthOf(u"👍🏽👨‍👩‍👧a"_qs), 3);
    }

    // Blank text never sends; while the user may not post the text stays with the toast.
    void sendDecision()
    {
        auto c = open(bob);
        ComposerController& k = *c->composer();
        QTRY_VERIFY(k.canSpeak());
        const int before = sends();
        k.edit(u"   \n "_qs, 5, 5);
        QVERIFY(!k.hasText());
        vt::test::await(k.sendNow());
        QCOMPARE(k.text(), u"   \n "_qs);

        k.setCanSpeak(false);
        k.edit(u" kept "_qs, 6, 6);
        QVERIFY(k.hasText());
        vt::test::await(k.sendNow());
        QCOMPARE(k.text(), u" kept "_qs);
        QTRY_COMPARE(f->toasts, QStringList { t(u"group.noSpeakNoSend"_qs) });
        // Every other way of posting is refused alike.
        k.sendSticker(u"https://cdn.example/s.png"_qs, 5);
        k.sendContactCard(carol, u"Carol"_qs, QString());
        k.sendVoiceClip(u"/nonexistent/v.aac"_qs, 3);
        QTRY_COMPARE(f->toasts.size(), 4);
        negativeCheckPause(50); // nothing is posted in the meantime
        QCOMPARE(sends(), before);

        k.setCanSpeak(true);
        vt::test::await(k.sendNow());
        QTRY_COMPARE(sends(), before + 1);
        QCOMPARE(lastSent().value(u"content").toString(), u"kept"_qs);
    }

    // The quote's author is mentioned once in a group, never for one's own message or in a
    // one-to-one chat; a cleared quote lets the same author be mentioned again.
    void quoteAuthor()
    {
        // Newer than the seeded history, so inside the page's window.
        const qint64 now = QDateTime::currentMSecsSinceEpoch() + 60'000;
        QList<Message> rows { stored(productGroup, bob, u"王博"_qs, 1, now - 3000, 1),
            stored(productGroup, bob, u"王博"_qs, 2, now - 2000, 1),
            stored(productGroup, alice, u"陈晓雨"_qs, 3, now - 1000, 1) };
        vt::test::await(MessageDao(f->db()).upsertMessages(rows));
        auto c = open(productGroup);
        ComposerController& k = *c->composer();
        QTRY_COMPARE(c->window()->messages()->rowCount() >= 3, true);
        const auto rowOfMessage = [&c](int n) {
            for (int i = 0; i < c->window()->messages()->rowCount(); ++i) {
                if (c->window()->messages()->messageAt(i).msgId()
                    == QStringLiteral("q-%1").arg(n)) {
                    return i;
                }
            }
            return -1;
        };
        c->window()->quote(rowOfMessage(1));
        QVERIFY(k.quoteText().startsWith(u"王博："_qs));
        QCOMPARE(k.text(), u"@王博 "_qs);
        c->window()->quote(rowOfMessage(2));
        QCOMPARE(k.text(), u"@王博 "_qs);
        k.clearQuote();
        QCOMPARE(k.quoteText(), QString());
        c->window()->quote(rowOfMessage(1));
        QCOMPARE(k.text(), u"@王博 @王博 "_qs);
        k.clearQuote();
        c->window()->quote(rowOfMessage(3)); // alice's own
        QCOMPARE(k.text(), u"@王博 @王博 "_qs);

        // The quote travels with the next text only, and the author counts as mentioned.
        k.clearQuote();
        c->window()->quote(rowOfMessage(2));
        k.edit(u"@王博 ok"_qs, 6, 6);
        const int before = sends();
        vt::test::await(k.sendNow());
        QTRY_COMPARE(sends(), before + 1);
        QCOMPARE(lastSent().value(u"at").toArray(), QJsonArray { bob });
        QCOMPARE(k.quoteText(), QString());

        // One-to-one: nothing is inserted.
        vt::test::await(
            MessageDao(f->db()).upsertMessages({ stored(bob, bob, u"王博"_qs, 4, now, 0) }));
        auto peer = open(bob);
        QTRY_VERIFY(peer->window()->messages()->rowCount() > 0);
        peer->window()->quote(0);
        QVERIFY(!peer->composer()->quoteText().isEmpty());
        QCOMPARE(peer->composer()->text(), QString());
    }

    // A draft typed in A survives opening B and coming back, is what the conversation row
    // holds, and survives a restart of the store; a draft that arrives after typing does not
    // replace the typed text; sending empties it.
    void drafts()
    {
        {
            auto a = open(bob);
            type(*a->composer(), u"unfinished 草稿"_qs);
            auto b = open(carol);
            type(*b->composer(), u"  "_qs);
        }
        QTRY_COMPARE(f->conversation(bob)->draft(), u"unfinished 草稿"_qs);
        QCOMPARE(f->conversation(carol)->draft(), QString());
        {
            auto a = open(bob);
            QTRY_COMPARE(a->composer()->text(), u"unfinished 草稿"_qs);
            QVERIFY(a->composer()->hasText());
            // Sent: the stored draft goes at once.
            vt::test::await(a->composer()->sendNow());
            QTRY_COMPARE(f->conversation(bob)->draft(), QString());
        }
        {
            auto a = open(bob);
            type(*a->composer(), u"later"_qs);
        }
        // Another opening of the same file, as after a restart.
        QTRY_COMPARE(f->conversation(bob)->draft(), u"later"_qs);
        {
            AppDatabase reopened(f->dir.path());
            const auto row = vt::test::await(ConversationDao(reopened).findConversation(bob));
            QVERIFY(row);
            QCOMPARE(row->draft(), u"later"_qs);
        }

        auto a = open(bob);
        QTRY_COMPARE(a->composer()->text(), u"later"_qs);
        a->composer()->edit(u"typed"_qs, 5, 5);
        a->composer()->offerDraft(u"from elsewhere"_qs);
        QCOMPARE(a->composer()->text(), u"typed"_qs);
    }

    // A page closed before its conversation row came never showed the stored draft: the draft
    // stays as it was.
    void draftOfPageClosedEarlyStays()
    {
        ConversationRepository& conversations = f->container->get<ConversationRepository>();
        vt::test::await(conversations.saveDraft(bob, u"keep"_qs));
        delete makeChatController(*f->container, bob, false, nullptr);
        // The database runs its work in order: a write after this one lands after it.
        vt::test::await(conversations.saveDraft(carol, u"flush"_qs));
        QCOMPARE(f->conversation(carol)->draft(), u"flush"_qs);
        QCOMPARE(f->conversation(bob)->draft(), u"keep"_qs);
    }

    // The re-edit text replaces the field and is handed back once taken.
    void reedit()
    {
        vt::test::await(MessageDao(f->db()).upsertMessages({ stored(
            bob, alice, u"陈晓雨"_qs, 5, QDateTime::currentMSecsSinceEpoch() + 60'000, 0) }));
        auto c = open(bob);
        ComposerController& k = *c->composer();
        QTRY_VERIFY(c->window()->messages()->rowCount() > 0);
        k.edit(u"something"_qs, 9, 9);
        QSignalSpy focus(&k, &ComposerController::focusRequested);
        c->window()->reedit(0);
        QCOMPARE(k.text(), c->window()->messages()->messageAt(0).content());
        QCOMPARE(focus.count(), 1);
        QVERIFY(c->sending()->reeditText());
        QTRY_VERIFY(!c->sending()->reeditText());
    }

    // Panels and voice mode: the same toggle closes, another replaces; voice mode closes the
    // panel; the field's focus closes an open panel.
    void panels()
    {
        auto c = open(productGroup);
        ComposerController& k = *c->composer();
        using P = ComposerController::Panel;
        QSignalSpy focus(&k, &ComposerController::focusRequested);
        k.toggleEmoji();
        QCOMPARE(k.panel(), P::Emoji);
        QCOMPARE(focus.takeLast().at(0).toBool(), false);
        k.toggleMore();
        QCOMPARE(k.panel(), P::More);
        k.toggleMore();
        QCOMPARE(k.panel(), P::None);
        QCOMPARE(focus.takeLast().at(0).toBool(), true);
        k.toggleEmoji();
        // An emoji from the open panel goes in without taking the focus.
        focus.clear();
        k.insertAtCaret(u"😀"_qs);
        QCOMPARE(focus.count(), 0);
        k.toggleVoice();
        QVERIFY(k.voiceMode());
        QCOMPARE(k.panel(), P::None);
        k.toggleEmoji();
        QVERIFY(!k.voiceMode());
        QCOMPARE(k.panel(), P::Emoji);
        k.fieldFocusChanged(true);
        QCOMPARE(k.panel(), P::None);
        // Sending closes the panel.
        k.toggleMore();
        vt::test::await(k.sendNow());
        QCOMPARE(k.panel(), P::None);
    }

    // The page's panels act on its composer: an emoji goes to the caret, a sticker and a
    // friend's card are sent by the page, the more panel follows the chat's kind, and a
    // clip from the transcribe zone fills the field through the composer's insertion rule.
    void panelsActOnTheComposer()
    {
        auto c = open(bob);
        ComposerController& k = *c->composer();
        auto* panels = qobject_cast<ComposerPanels*>(c->panels());
        QVERIFY(panels);
        k.toggleEmoji();
        panels->emoji()->chooseEmoji(u"😀"_qs);
        QCOMPARE(k.text(), u"😀"_qs);
        QVERIFY(!panels->more()->entries()->keys().contains(u"groupCall"_qs));

        const int before = sends();
        vt::test::await(panels->more()->activateNow(u"card"_qs));
        ContactCardPickerController* picker = panels->more()->picker();
        QVERIFY(picker);
        QTRY_COMPARE(picker->rows()->count(), 2);
        picker->select(0);
        picker->complete();
        QTRY_COMPARE(sends(), before + 1);
        QCOMPARE(lastSent().value(u"type").toString(), u"contact"_qs);

        // Muted: the panels refuse as the composer does.
        k.setCanSpeak(false);
        vt::test::await(panels->more()->activateNow(u"file"_qs));
        QTRY_VERIFY(f->toasts.contains(t(u"group.noSpeakNoSend"_qs)));
        QCOMPARE(sends(), before + 1);

        auto group = open(productGroup);
        QTRY_VERIFY(group->composer()->isGroup());
        QVERIFY(!qobject_cast<ComposerPanels*>(group->panels())
                     ->more()
                     ->entries()
                     ->keys()
                     .contains(u"voiceCall"_qs));
    }

    // The faint layer over the composer's icon buttons follows the pointer from button to
    // button with the hand cursor, and goes when the pointer leaves them; in both layouts.
    void hoverLayerFollowsThePointer_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::newRow("phone") << false << u"voiceToggle"_qs << u"emojiToggle"_qs;
        QTest::newRow("desktop") << true << u"desktopEmoji"_qs << u"desktopMore"_qs;
    }
    void hoverLayerFollowsThePointer()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, first);
        QFETCH(QString, second);
        f->container->get<DesktopFlags>().setFeatures(desktop);
        ScreenWindow w(*f->container);
        QVERIFY(showChatPage(w, bob, desktop ? 1280 : 420));
        QTRY_VERIFY(findItem(w.root, second) && findItem(w.root, second)->isVisible());
        QQuickItem* buttons[] = { findItem(w.root, first), findItem(w.root, second) };
        // The layer is the layout's, outside the item tree while nothing is hovered.
        QQuickItem* layout = buttons[0];
        while (layout && !layout->property("hoveredButton").isValid()) {
            layout = layout->parentItem();
        }
        QVERIFY(layout);
        auto* layer = layout->findChild<QQuickItem*>(u"hoverLayer"_qs);
        QVERIFY(layer);
        QVERIFY(!layer->isVisible());
        for (QQuickItem* button : buttons) {
            const QPointF centre
                = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
            QTest::mouseMove(&w.window, centre.toPoint());
            QTRY_COMPARE(layer->parentItem(), button);
            QVERIFY(layer->isVisible());
            QCOMPARE(layer->mapRectToScene(layer->boundingRect()),
                button->mapRectToScene(button->boundingRect()));
            QTRY_COMPARE(w.window.cursor().shape(), Qt::PointingHandCursor);
        }
        QTest::mouseMove(&w.window, QPoint(w.window.width() / 2, 200));
        QTRY_VERIFY(!layer->isVisible());
        QTRY_COMPARE(w.window.cursor().shape(), Qt::ArrowCursor);
    }

    // On screen, desktop layout: Enter sends, Shift+Enter puts a line break at the caret,
    // Ctrl+Enter does nothing; input-method composition is never acted on until committed.
    void keysAndInputMethod()
    {
        f->container->get<DesktopFlags>().setFeatures(true);
        ScreenWindow w(*f->container);
        auto* c = showChatPage(w, bob, 1280);
        QQuickWindow& window = w.window;
        QVERIFY(c);
        QTRY_VERIFY(c->header()->hasComposer());
        ComposerController& k = *c->composer();
        QQuickItem* field = findItem(w.root, u"composerField"_qs);
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());
        // The opened chat is ready for typing.
        QTRY_VERIFY(field->hasActiveFocus());
        // The whole box takes a click, below the first line too.
        w.root->forceActiveFocus();
        QTRY_VERIFY(!field->hasActiveFocus());
        QQuickItem* box = field->parentItem();
        while (box && box->parentItem() && box->objectName().isEmpty()
            && !box->property("radius").isValid()) {
            box = box->parentItem();
        }
        QVERIFY(box);
        const QRectF area = box->mapRectToScene(box->boundingRect());
        QVERIFY(area.height() > 2 * field->property("cursorRectangle").toRectF().height());
        QTest::mouseClick(
            &window, Qt::LeftButton, {}, QPointF(area.center().x(), area.bottom() - 6).toPoint());
        QTRY_VERIFY(field->hasActiveFocus());
        QQuickItem* send = findItem(w.root, u"desktopSend"_qs);
        QVERIFY(send && !send->isEnabled());

        for (const char ch : QByteArray("hello")) {
            QTest::keyClick(&window, ch);
        }
        QTRY_COMPARE(k.text(), u"hello"_qs);
        QVERIFY(send->isEnabled());
        QTest::keyClick(&window, Qt::Key_Left);
        QTest::keyClick(&window, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(k.text(), u"hell\no"_qs);
        QCOMPARE(field->property("text").toString(), u"hell\no"_qs);
        QTest::keyClick(&window, Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(k.text(), u"hell\no"_qs);

        // Composing: the pre-edit text is not the user's text.
        QInputMethodEvent composing(u"ni"_qs, {});
        QCoreApplication::sendEvent(field, &composing);
        QCOMPARE(field->property("preeditText").toString(), u"ni"_qs);
        QCOMPARE(k.text(), u"hell\no"_qs);
        QVERIFY(k.hasText());
        QInputMethodEvent commit;
        commit.setCommitString(u"你"_qs);
        QCoreApplication::sendEvent(field, &commit);
        QTRY_COMPARE(k.text(), u"hell\n你o"_qs);

        const int before = sends();
        QTest::keyClick(&window, Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_COMPARE(sends(), before + 1);
        QCOMPARE(lastSent().value(u"content").toString(), u"hell\n你o"_qs);
        QTRY_COMPARE(field->property("text").toString(), QString());
        QVERIFY(!send->isEnabled());
        // Blank text: Enter sends nothing.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(&window, Qt::Key_Space);
        }
        QTest::keyClick(&window, Qt::Key_Return);
        negativeCheckPause(50); // nothing is posted in the meantime
        QCOMPARE(sends(), before + 1);
    }

    // The layouts on screen: on the phone the send pill replaces the more button once there
    // is text and the mention button shows only while the field has the focus; the quote
    // line, the open panel's place and the picker sheet appear; both widths are saved as
    // pictures when asked.
    void layouts_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<int>("width");
        QTest::newRow("phone") << false << 420;
        QTest::newRow("desktop") << true << 1280;
    }
    void layouts()
    {
        QFETCH(bool, desktop);
        QFETCH(int, width);
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG");
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        const auto save = [&](QQuickWindow& window, const char* what) {
            if (!dir.isEmpty()) {
                settledGrab(window).save(QStringLiteral("%1/composer-%2-%3-%4.png")
                                             .arg(dir, language.isEmpty() ? u"en"_qs : language,
                                                 QString::fromLatin1(what))
                                             .arg(width));
            }
        };
        f->container->get<DesktopFlags>().setFeatures(desktop);
        ScreenWindow w(*f->container);
        auto* c = showChatPage(w, productGroup, width);
        QQuickWindow& window = w.window;
        QQuickItem* root = w.root;
        QVERIFY(c);
        QTRY_VERIFY(c->header()->hasComposer() && c->window()->entered());
        ComposerController& k = *c->composer();
        const auto shown = [root](const char* name) {
            QQuickItem* item = findItem(root, QString::fromLatin1(name));
            return item && item->isVisible();
        };
        if (!desktop) {
            QVERIFY(shown("moreToggle"));
            QVERIFY(!shown("sendButton"));
            QVERIFY(!shown("mentionButton"));
        } else {
            QVERIFY(shown("desktopMention"));
        }
        save(window, "empty");

        QQuickItem* field = findItem(root, u"composerField"_qs);
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        if (!desktop) {
            QTRY_VERIFY(shown("mentionButton"));
        }
        k.insertAtCaret(u"@王博 明天见 😀"_qs);
        QTRY_COMPARE(field->property("text").toString(), u"@王博 明天见 😀"_qs);
        if (!desktop) {
            QVERIFY(shown("sendButton"));
            QVERIFY(!shown("moreToggle"));
        }
        QTRY_VERIFY(c->window()->messages()->rowCount() > 0);
        c->window()->quote(0);
        QTRY_VERIFY(shown("quoteLine"));
        save(window, "typed");

        k.toggleEmoji();
        QTRY_VERIFY(shown("emojiPanel"));
        QVERIFY(!field->hasActiveFocus());
        save(window, "emoji");
        k.toggleMore();
        QTRY_VERIFY(shown("morePanel"));
        QVERIFY(!shown("emojiPanel"));
        save(window, "more");
        k.toggleVoice();
        QTRY_VERIFY(shown("holdToTalk"));
        QVERIFY(!field->isVisible());
        save(window, "voice");
        k.toggleVoice();
        QTRY_VERIFY(field->isVisible());

        k.openMemberPicker();
        QQuickItem* top = window.contentItem();
        while (top->parentItem()) {
            top = top->parentItem();
        }
        QTRY_VERIFY(findItem(top, u"pickerList"_qs));
        QTRY_COMPARE(findItem(top, u"pickerList"_qs)->property("count").toInt(), 3);
        save(window, "picker");
        // Ticking a row on screen and completing hands the pick to the composer.
        QQuickItem* list = findItem(top, u"pickerList"_qs);
        QQuickItem* complete = findItem(top, u"pickerComplete"_qs);
        QVERIFY(list && complete);
        const int carolRow = rowOf(*k.picker(), carol);
        QVERIFY(QMetaObject::invokeMethod(
            list, "positionViewAtIndex", Q_ARG(int, carolRow), Q_ARG(int, 0)));
        k.picker()->toggle(carolRow);
        const QPointF at
            = complete->mapToScene(QPointF(complete->width() / 2, complete->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, at.toPoint());
        QTRY_VERIFY(!k.picker());
        QTRY_VERIFY(k.text().contains(u"@李卡洛 "_qs));

        // Only the layout in use is built. Switched, the other one is built and the field,
        // which stays where it is in the item tree, sits in its room with its text and focus.
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QCOMPARE(findItem(root, u"desktopSend"_qs) != nullptr, desktop);
        QCOMPARE(findItem(root, u"voiceToggle"_qs) != nullptr, !desktop);
        QQuickItem* home = field->parentItem();
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());
        for (const bool nowDesktop : { !desktop, desktop }) {
            f->container->get<DesktopFlags>().setFeatures(nowDesktop);
            const char* gone = nowDesktop ? "voiceToggle" : "desktopSend";
            QTRY_VERIFY(!findItem(root, QString::fromLatin1(gone)));
            QTRY_VERIFY(shown(nowDesktop ? "desktopSend" : "voiceToggle"));
            QCOMPARE(field->parentItem(), home);
            QVERIFY(field->isVisible());
            QVERIFY(field->hasActiveFocus());
            QCOMPARE(field->property("text").toString(), k.text());
            // Phone: between the voice toggle and the emoji toggle. Desktop: over the tool
            // row, left of the send button.
            QTRY_VERIFY([&] {
                const QRectF at = sceneRect(field);
                if (nowDesktop) {
                    const QRectF tools = sceneRect(findItem(root, u"desktopEmoji"_qs));
                    const QRectF send = sceneRect(findItem(root, u"desktopSend"_qs));
                    return at.width() > 0 && at.bottom() <= tools.top() + 1
                        && at.right() <= send.left() && at.top() > window.height() / 2.0;
                }
                const QRectF voice = sceneRect(findItem(root, u"voiceToggle"_qs));
                const QRectF emoji = sceneRect(findItem(root, u"emojiToggle"_qs));
                return at.width() > 0 && at.left() >= voice.right() && at.right() <= emoji.left()
                    && at.top() > window.height() / 2.0;
            }());
            // The hold-to-talk button takes the field's room in voice mode.
            k.toggleVoice();
            QTRY_VERIFY(shown("holdToTalk"));
            QVERIFY(!field->isVisible());
            QQuickItem* hold = findItem(root, u"holdToTalk"_qs);
            QTRY_VERIFY([&] {
                const QRectF at = sceneRect(hold);
                const QRectF after = sceneRect(findItem(
                    root, QString::fromLatin1(nowDesktop ? "desktopVoiceBack" : "emojiToggle")));
                return at.width() > 0 && at.top() > window.height() / 2.0
                    && at.right() <= after.left();
            }());
            k.toggleVoice();
            QTRY_VERIFY(field->isVisible());
            field->forceActiveFocus();
            QTRY_VERIFY(field->hasActiveFocus());
        }
        // Torn down in voice mode right after a switch: nothing is written into a layout
        // already gone.
        f->container->get<DesktopFlags>().setFeatures(!desktop);
        k.toggleVoice();
    }
};

VT_TEST_MAIN(TestComposer)
#include "test_composer.moc"
