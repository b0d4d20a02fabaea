// The chat page's sending through the real composition: the controller built by the
// feature's factory, the engine's message sender, the demo backend with alice signed in.
#include "chat_screen.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "composition/chat_pages.h"
#include "core/i18n/app_i18n.h"
#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/util/json.h"
#include "data/repo/conversation_repository.h"
#include "data/store/cleared_chats_store.h"
#include "domain/chat/message_sender.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_window_controller.h"
#include "features/chat/composer_controller.h"
#include "features/chat/message_list_model.h"
#include "waits.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>

#include <gst/gst.h>

using namespace vt;
using namespace vt::test;

namespace {

const QString kSend = QStringLiteral("/enterprise/im/sendMessage");
const QString kUpload = QStringLiteral("/common/upload/uploadFile");

// A small video of `seconds` frames at one frame a second, made by a GStreamer pipeline.
bool writeVideo(const QString& path, int seconds)
{
    if (!gst_is_initialized()) {
        gst_init(nullptr, nullptr);
    }
    const QByteArray description = QStringLiteral(
        "videotestsrc num-buffers=%1 ! video/x-raw,framerate=1/1,width=32,height=24 ! "
        "jpegenc ! matroskamux ! filesink location=\"%2\"")
                                       .arg(seconds)
                                       .arg(path)
                                       .toUtf8();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.constData(), &error);
    if (!pipeline) {
        g_clear_error(&error);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* done = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool ok = done && GST_MESSAGE_TYPE(done) == GST_MESSAGE_EOS;
    if (done) {
        gst_message_unref(done);
    }
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ok;
}

} // namespace

class TestChatSending : public QObject {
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
    void setUploadSize(const std::optional<QString>& size)
    {
        GlobalConfig config = f->session().state().config;
        config.raw.remove(u"fileUpload"_qs);
        if (size) {
            config.raw.insert(u"fileUpload"_qs, QJsonObject { { u"size"_qs, *size } });
        }
        f->session().applyConfig(config);
    }
    // A file of `size` bytes (sparse: nothing is written).
    QString fileOf(const QString& name, qint64 size)
    {
        const QString path = f->dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
            return QString();
        }
        return path;
    }
    [[nodiscard]] int rowsOf(const QString& conversation) const
    {
        return int(f->messages(conversation).size());
    }
    void setGroupRule(qint64 nospeak, qint64 role)
    {
        std::optional<Conversation> g = f->conversation(productGroup);
        QVERIFY(g);
        QJsonObject extra = g->extra();
        extra.insert(u"setting"_qs, QJsonObject { { u"nospeak"_qs, nospeak } });
        const Conversation changed(g->id(), g->displayName(), g->avatar(), g->lastContent(),
            g->lastSendTime(), g->lastType(), g->isGroup(), g->unread(), g->isAt(), g->isTop(),
            g->isNotice(), role, g->depId(), g->isOnline(), g->draft(), extra);
        vt::test::await(ConversationDao(f->db()).upsertConversation(changed));
    }

    // The window's row of the message with this text, -1 when none.
    [[nodiscard]] static int rowOfText(ChatController& c, const QString& text)
    {
        for (int i = 0; i < c.window()->messages()->rowCount(); ++i) {
            if (c.window()->messages()->messageAt(i).content() == text) {
                return i;
            }
        }
        return -1;
    }
    // Sends `text` with the backend stopped until its row shows "failed", then starts the
    // backend again on its port.
    void sendWhileOffline(ChatController& c, const QString& text)
    {
        const quint16 port = f->demo.loopback().port();
        f->demo.loopback().stop();
        c.composer()->edit(text, int(text.size()), int(text.size()));
        c.composer()->send();
        QTRY_VERIFY(rowOfText(c, text) >= 0);
        // The REST layer's retries wait on the clock.
        advanceUntil(
            *f->clock,
            [&] {
                return c.window()->messages()->messageAt(rowOfText(c, text)).status() == u"failed";
            },
            ApiClient::kRetryDelayMs);
        QCOMPARE(c.window()->messages()->messageAt(rowOfText(c, text)).status(), u"failed"_qs);
        QVERIFY(f->demo.loopback().start(port));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ComposedFixture>();
        f->startSignedIn();
    }
    void cleanup() { f.reset(); }

    // Sent with the backend stopped: the row shows "failed"; the failed mark's resend after
    // the backend is back makes it "sent", and the server holds exactly one copy.
    void failedThenResent()
    {
        auto c = open(bob);
        QTRY_VERIFY(c->composer()->canSpeak());
        const QString text = u"are you there? 在吗"_qs;
        const auto copies = [this, &text] {
            int n = 0;
            for (const DemoMessage& m : f->demo.store().messages()) {
                n += m.content == text ? 1 : 0;
            }
            return n;
        };
        sendWhileOffline(*c, text);
        QCOMPARE(copies(), 0);
        const auto row = [&c, &text] { return rowOfText(*c, text); };
        c->window()->resend(row());
        QTRY_COMPARE(c->window()->messages()->messageAt(row()).status(), u"sent"_qs);
        QCOMPARE(copies(), 1);
        // Sent rows and other people's rows carry no mark: asking again posts nothing.
        const int posts = f->requests(kSend);
        c->window()->resend(row());
        for (int i = 0; i < c->window()->messages()->rowCount(); ++i) {
            if (!c->window()->messages()->messageAt(i).isMine(alice)) {
                c->window()->resend(i);
                break;
            }
        }
        negativeCheckPause(100); // nothing is posted in the meantime
        QCOMPARE(f->requests(kSend), posts);
        QCOMPARE(copies(), 1);
        int rows = 0;
        for (const Message& m : f->messages(bob)) {
            rows += m.content() == text ? 1 : 0;
        }
        QCOMPARE(rows, 1);
    }

    // A double tap on the failed mark, before the row shows "going", posts the message once.
    void doubleTapResendsOnce()
    {
        auto c = open(bob);
        QTRY_VERIFY(c->composer()->canSpeak());
        const QString text = u"double tap 双击"_qs;
        sendWhileOffline(*c, text);
        const auto row = [&c, &text] { return rowOfText(*c, text); };
        const int posts = f->requests(kSend);
        c->window()->resend(row());
        c->window()->resend(row());
        QTRY_COMPARE(c->window()->messages()->messageAt(row()).status(), u"sent"_qs);
        negativeCheckPause(100); // a second post would land in the meantime
        QCOMPARE(f->requests(kSend), posts + 1);
        int copies = 0;
        for (const DemoMessage& m : f->demo.store().messages()) {
            copies += m.content == text ? 1 : 0;
        }
        QCOMPARE(copies, 1);
    }

    // A hostile server pushes a "failed" file message from alice naming a local file: it is
    // stored as sent and without the path, shows no local file, and its mark's resend uploads
    // nothing.
    void serverCannotMakeUsUpload()
    {
        auto c = open(bob);
        QTRY_VERIFY(c->composer()->canSpeak());
        const QString secret = fileOf(u"id_rsa"_qs, 1024);
        const int uploads = f->requests(kUpload);
        const int posts = f->requests(kSend);
        f->pushEvent(u"simple"_qs,
            QJsonObject { { u"id"_qs, 990001 }, { u"msg_id"_qs, u"evil-1"_qs },
                { u"status"_qs, u"failed"_qs }, { u"type"_qs, u"file"_qs },
                { u"content"_qs, u"https://cdn.example/report.pdf"_qs },
                { u"fileName"_qs, u"report.pdf"_qs }, { u"localPath"_qs, secret },
                { u"toContactId"_qs, bob }, { u"sendTime"_qs, f->clock->nowMs() },
                { u"fromUser"_qs, QJsonObject { { u"id"_qs, alice } } } });
        const auto rowOf = [&c]() -> int {
            for (int i = 0; i < c->window()->messages()->rowCount(); ++i) {
                if (c->window()->messages()->messageAt(i).msgId() == u"evil-1"_qs) {
                    return i;
                }
            }
            return -1;
        };
        QTRY_VERIFY(rowOf() >= 0);
        const Message stored = c->window()->messages()->messageAt(rowOf());
        QVERIFY(stored.isMine(alice));
        QCOMPARE(stored.status(), u"sent"_qs);
        QVERIFY(!stored.extra().contains(u"localPath"));
        const QModelIndex index = c->window()->messages()->index(rowOf());
        const QVariantMap payload = index.data(MessageListModel::PayloadRole).toMap();
        QCOMPARE(payload.value(u"url"_qs).toString(), u"https://cdn.example/report.pdf"_qs);

        c->window()->resend(rowOf());
        // Even a row that says "failed" is posted again only when this client made it.
        Message forged = stored.copyWith(std::nullopt, u"failed"_qs);
        const SendResult refused = vt::test::await(f->container->get<MessageSender>().resend(
            0, f->session().state().user.value_or(UserInfo()), forged));
        QVERIFY(!refused.ok);
        negativeCheckPause(100); // nothing is posted in the meantime
        QCOMPARE(f->requests(kUpload), uploads);
        QCOMPARE(f->requests(kSend), posts);
    }

    // The size limit comes from the server's configuration and is checked before any row.
    void fileLimit_data()
    {
        QTest::addColumn<std::optional<QString>>("setting");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limitMb");
        QTest::addColumn<bool>("sent");
        const std::optional<QString> none;
        QTest::newRow("no setting, at the limit") << none << 10'485'760LL << 10LL << true;
        QTest::newRow("no setting, a byte over") << none << 10'485'761LL << 10LL << false;
        QTest::newRow("25, 25 MiB") << std::optional(u"25"_qs) << 25LL * 1'048'576 << 25LL << true;
        QTest::newRow("25, a byte over")
            << std::optional(u"25"_qs) << 25LL * 1'048'576 + 1 << 25LL << false;
        QTest::newRow("0 reads as 10") << std::optional(u"0"_qs) << 10'485'761LL << 10LL << false;
        QTest::newRow("abc reads as 10")
            << std::optional(u"abc"_qs) << 10'485'761LL << 10LL << false;
    }
    void fileLimit()
    {
        QFETCH(std::optional<QString>, setting);
        QFETCH(qint64, size);
        QFETCH(qint64, limitMb);
        QFETCH(bool, sent);
        setUploadSize(setting);
        auto c = open(bob);
        const QString path = fileOf(u"report.pdf"_qs, size);
        QVERIFY(!path.isEmpty());
        const int rows = rowsOf(bob);
        const int uploads = f->requests(kUpload);
        PickedMedia media { path, u"report.pdf"_qs, size, MediaKind::file, 0, 0, 0 };
        const bool ok = vt::test::await(c->sending()->sendMedia(media));
        QCOMPARE(ok, sent);
        if (sent) {
            QCOMPARE(f->requests(kUpload), uploads + 1);
            QCOMPARE(rowsOf(bob), rows + 1);
            QVERIFY(f->toasts.isEmpty());
        } else {
            QTRY_COMPARE(f->toasts,
                QStringList {
                    f->tr(u"message.fileLimit"_qs) + QString::number(limitMb) + u" M"_qs });
            QCOMPARE(f->requests(kUpload), uploads);
            QCOMPARE(rowsOf(bob), rows);
        }
    }

    // Videos longer than 60 seconds are refused; the rule is for videos only.
    void videoLength_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<bool>("real");
        QTest::newRow("video of 60 s") << int(MediaKind::video) << 60 << true << false;
        QTest::newRow("video of 61 s") << int(MediaKind::video) << 61 << false << false;
        QTest::newRow("voice of 61 s") << int(MediaKind::voice) << 61 << true << false;
        QTest::newRow("file of 60 s, length read") << int(MediaKind::video) << 60 << true << true;
        QTest::newRow("file of 61 s, length read") << int(MediaKind::video) << 61 << false << true;
    }
    void videoLength()
    {
        QFETCH(int, kind);
        QFETCH(int, seconds);
        QFETCH(bool, sent);
        QFETCH(bool, real);
        auto c = open(bob);
        QString path = fileOf(u"clip.mp4"_qs, 2048);
        if (real) {
            // A real video of that length, whose picker did not say how long it is.
            path = f->dir.filePath(u"clip.mkv"_qs);
            QVERIFY(writeVideo(path, seconds));
        }
        const qint64 size = QFileInfo(path).size();
        const int rows = rowsOf(bob);
        PickedMedia media { path, QFileInfo(path).fileName(), size, MediaKind(kind),
            real ? 0 : seconds, 0, 0 };
        QCOMPARE(vt::test::await(c->sending()->sendMedia(media)), sent);
        QCOMPARE(rowsOf(bob), rows + (sent ? 1 : 0));
        QTRY_COMPARE(
            f->toasts, sent ? QStringList() : QStringList { f->tr(u"chat.videoLimit"_qs) });
    }

    // The speaking rule of a group: "nospeak" 1 lets the owner and managers post, 2 only the
    // owner, more nobody. A refused send or resend shows the toast and keeps the text.
    void speakingRule_data()
    {
        QTest::addColumn<qint64>("nospeak");
        QTest::addColumn<qint64>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("0, member") << 0LL << 3LL << true;
        QTest::newRow("1, owner") << 1LL << 1LL << true;
        QTest::newRow("1, manager") << 1LL << 2LL << true;
        QTest::newRow("1, member") << 1LL << 3LL << false;
        QTest::newRow("2, owner") << 2LL << 1LL << true;
        QTest::newRow("2, manager") << 2LL << 2LL << false;
        QTest::newRow("3, owner") << 3LL << 1LL << false;
    }
    void speakingRule()
    {
        QFETCH(qint64, nospeak);
        QFETCH(qint64, role);
        QFETCH(bool, allowed);
        // A failed row of alice's, for the resend.
        const Message failed(std::nullopt, std::nullopt, std::nullopt, u"c-failed-1"_qs,
            productGroup, alice, u"陈晓雨"_qs, {}, productGroup, QString(), u"text"_qs,
            u"retry me"_qs, QDateTime::currentMSecsSinceEpoch() + 60'000, {}, {}, 1, 1, 0, 0,
            u"failed"_qs, {});
        vt::test::await(MessageDao(f->db()).insertOptimistic(failed));
        setGroupRule(nospeak, role);
        auto c = open(productGroup);
        ComposerController& k = *c->composer();
        QTRY_COMPARE(k.canSpeak(), allowed);
        QCOMPARE(c->conversation()->canSpeakHere(), allowed);

        const int sends = f->requests(kSend);
        k.edit(u"hello group"_qs, 11, 11);
        vt::test::await(k.sendNow());
        QTRY_VERIFY(c->window()->messages()->rowCount() > 0);
        int failedRow = -1;
        for (int i = 0; i < c->window()->messages()->rowCount(); ++i) {
            if (c->window()->messages()->messageAt(i).clientId() == u"c-failed-1"_qs) {
                failedRow = i;
            }
        }
        QVERIFY(failedRow >= 0);
        vt::test::await(c->sending()->resend(c->window()->messages()->messageAt(failedRow)));
        if (allowed) {
            QTRY_COMPARE(f->requests(kSend), sends + 2);
            QCOMPARE(k.text(), QString());
            QVERIFY(f->toasts.isEmpty());
        } else {
            QCOMPARE(k.text(), u"hello group"_qs);
            QTRY_COMPARE(f->toasts, QStringList(2, f->tr(u"group.noSpeakNoSend"_qs)));
            negativeCheckPause(50); // nothing is posted in the meantime
            QCOMPARE(f->requests(kSend), sends);
        }
    }

    // A quote survives a sticker and goes with the next text only.
    void quoteGoesWithTextOnly()
    {
        auto c = open(bob);
        QTRY_VERIFY(c->window()->messages()->rowCount() > 0);
        const Message quoted = c->window()->messages()->messageAt(0);
        c->window()->quote(0);
        ChatSending& s = *c->sending();
        QVERIFY(!s.quoteText().isEmpty());
        text::CustomEmoji sticker;
        sticker.src = u"https://cdn.example/sticker.png"_qs;
        sticker.fileId = 77;
        vt::test::await(s.sendSticker(sticker));
        const QJsonObject stickerBody = f->lastBody(kSend);
        QCOMPARE(stickerBody.value(u"type").toString(), u"emoji"_qs);
        QVERIFY(s.quoted());

        vt::test::await(s.sendText(u"agreed"_qs, {}));
        const QJsonObject textBody = f->lastBody(kSend);
        QCOMPARE(textBody.value(u"content").toString(), u"agreed"_qs);
        QCOMPARE(json::asMap(textBody.value(u"extends")).value(u"msg_id").toString(),
            quoted.msgId().value_or(QString()));
        QVERIFY(!s.quoted());
        QCOMPARE(c->composer()->quoteText(), QString());

        vt::test::await(s.sendText(u"plain"_qs, {}));
        const QJsonObject plain = f->lastBody(kSend);
        QVERIFY(json::asMap(plain.value(u"extends")).value(u"msg_id").toString().isEmpty());
    }

    // A contact card goes as a "contact" message with its label and the card's extends.
    void contactCard()
    {
        auto c = open(bob);
        QTRY_VERIFY(c->composer()->canSpeak());
        c->composer()->sendContactCard(carol, u"李卡洛"_qs, QString());
        QTRY_COMPARE(f->requests(kSend), 1);
        const QJsonObject body = f->lastBody(kSend);
        QCOMPARE(body.value(u"content").toString(),
            u"["_qs + f->tr(u"chat.userIDcard"_qs) + u"] 李卡洛"_qs);
        QCOMPARE(json::asMap(body.value(u"extends")).value(u"id").toString(), carol);
    }

    // A text the page cannot send (its conversation went away under it) stays in the field.
    void unsentTextIsKept()
    {
        auto c = open(bob);
        ComposerController& k = *c->composer();
        QTRY_VERIFY(k.canSpeak());
        vt::test::await(f->container->get<ConversationRepository>().removeLocal(bob));
        QTRY_VERIFY(!c->header()->exists());
        // Offered as if the page had not noticed yet.
        k.setCanSpeak(true);
        const int sends = f->requests(kSend);
        k.edit(u"still here"_qs, 10, 10);
        vt::test::await(k.sendNow());
        QCOMPARE(k.text(), u"still here"_qs);
        QCOMPARE(f->requests(kSend), sends);
    }

    // Sent, then the page closes at once: what the user sent still goes and is stored.
    void sentThenThePageCloses_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("text") << u"text"_qs;
        QTest::newRow("sticker") << u"sticker"_qs;
        QTest::newRow("contact card") << u"card"_qs;
    }
    void sentThenThePageCloses()
    {
        QFETCH(QString, what);
        auto c = open(bob);
        ComposerController& k = *c->composer();
        QTRY_VERIFY(k.canSpeak());
        const auto sentRows = [this] {
            const QList<Message> rows = f->messages(bob);
            return std::count_if(
                rows.cbegin(), rows.cend(), [](const Message& m) { return m.status() == u"sent"; });
        };
        const auto before = sentRows();
        const int sends = f->requests(kSend);
        if (what == u"text") {
            k.edit(u"hello"_qs, 5, 5);
            k.send();
        } else if (what == u"sticker") {
            k.sendSticker(f->demo.loopback().apiBase() + u"/stickers/wave.png"_qs, 7);
        } else {
            k.sendContactCard(carol, u"Carol"_qs, QString());
        }
        c.reset();
        QTRY_COMPARE(f->requests(kSend), sends + 1);
        if (what == u"text") {
            QCOMPARE(f->lastBody(kSend).value(u"content").toString(), u"hello"_qs);
        }
        QTRY_COMPARE(sentRows(), before + 1);
    }

    // Sent, then everything goes at once (the page and the engine): the send stops where it
    // finds the engine gone, touching nothing of it.
    void sentThenTheEngineGoes()
    {
        auto c = open(bob);
        ComposerController& k = *c->composer();
        QTRY_VERIFY(k.canSpeak());
        k.edit(u"hello"_qs, 5, 5);
        k.send();
        c.reset();
        f.reset();
        drainEvents(); // the send resumes and finds the engine gone
    }

    // On screen, in a chat whose rows do not fill the list: after a send the list stays at
    // its newest row, so the answer that follows is not counted on the pill.
    void sendKeepsTheNewestEnd()
    {
        ScreenWindow w(*f->container);
        auto* c = showChatPage(w, carol, 420);
        QVERIFY(c);
        QTRY_VERIFY(c->window()->entered() && c->composer()->canSpeak());
        const int rows = c->window()->messages()->rowCount();
        QVERIFY(rows < 5);
        c->composer()->edit(u"short chat"_qs, 10, 10);
        vt::test::await(c->composer()->sendNow());
        QTRY_COMPARE(c->window()->messages()->rowCount(), rows + 1);
        QTRY_COMPARE(c->window()->messages()->messageAt(0).status(), u"sent"_qs);
        // The list settles at its newest end after the send.
        QQuickItem* list = w.find(u"messageList"_qs);
        QVERIFY(list);
        QTRY_VERIFY(
            !list->property("moving").toBool() && list->property("fromNewest").toReal() < 1);
        QVERIFY(f->demo.sendAs(carol, alice, u"answer"_qs));
        QTRY_COMPARE(c->window()->messages()->rowCount(), rows + 2);
        negativeCheckPause(100); // the pill would count it by now
        QCOMPARE(c->window()->newCount(), 0);
    }

    // The panels' way in: picked files go in order as their kinds (only files of this
    // machine), a voice clip with its length.
    void panelEntryPoints()
    {
        auto c = open(bob);
        ComposerController& k = *c->composer();
        QTRY_VERIFY(k.canSpeak());
        const QString picture = fileOf(u"photo.png"_qs, 4096);
        const QString document = fileOf(u"notes.pdf"_qs, 2048);
        const int uploads = f->requests(kUpload);
        k.sendFiles({ QUrl::fromLocalFile(picture), QUrl(u"https://cdn.example/x.png"_qs),
            QUrl::fromLocalFile(document) });
        QTRY_COMPARE(f->requests(kUpload), uploads + 2);
        negativeCheckPause(100); // the web address is never fetched or posted
        QCOMPARE(f->requests(kUpload), uploads + 2);
        const auto sent = f->demo.loopback().requestsTo(kUpload);
        const auto typeOf = [&sent](qsizetype i) {
            return QString::fromUtf8(sent.at(i).body).contains(u"photo.png"_qs);
        };
        QVERIFY(typeOf(uploads));
        QVERIFY(!typeOf(uploads + 1));

        const QString clip = fileOf(u"clip.aac"_qs, 1024);
        k.sendVoiceClip(clip, 7);
        QTRY_COMPARE(f->requests(kUpload), uploads + 3);
        const auto voiceOfSeven = [this] {
            const QList<Message> rows = f->messages(bob);
            return std::any_of(rows.cbegin(), rows.cend(), [](const Message& m) {
                return m.type() == u"voice" && json::asInt(m.ext().value(u"duration")) == 7;
            });
        };
        QTRY_VERIFY(voiceOfSeven());
    }

    // The desktop panel's clear: local only, whatever the role; marks what was there.
    void clearHistory()
    {
        const qsizetype requestsAtOpen = f->demo.loopback().requests().size();
        auto c = open(productGroup);
        QTRY_VERIFY(c->window()->messages()->rowCount() > 0);
        // The page reads no member list of its own: role tags come with the messages.
        QCOMPARE(f->requests(u"/enterprise/group/groupUserList"_qs), 0);
        const QList<Message> before = f->messages(productGroup);
        qint64 newest = 0;
        for (const Message& m : before) {
            newest = std::max(newest, m.sendTime());
        }
        const int requestsBefore = int(f->demo.loopback().requests().size());
        vt::test::await(c->sending()->clearHistoryNow());
        QVERIFY(f->messages(productGroup).isEmpty());
        const std::optional<Conversation> g = f->conversation(productGroup);
        QCOMPARE(g->lastContent(), QString());
        QCOMPARE(g->unread(), 0);
        QCOMPARE(g->isAt(), 0);
        // Local only: nothing this chat page was not already asking since it opened (a late
        // read or picture request of it may still land in between under load), and the
        // sticker list the sign-in fetches on its own.
        const QList<RecordedRequest> all = f->demo.loopback().requests();
        QSet<QString> seen { u"/enterprise/emoji/index"_qs };
        for (qsizetype i = requestsAtOpen; i < requestsBefore; ++i) {
            seen.insert(all.at(i).path);
        }
        for (qsizetype i = requestsBefore; i < all.size(); ++i) {
            QVERIFY2(seen.contains(all.at(i).path), qPrintable(all.at(i).path));
        }
        QTRY_COMPARE(f->toasts, QStringList { f->tr(u"common.clearOk"_qs) });
        const auto mark = f->container->get<ClearedChatsStore>().markOf(productGroup);
        QVERIFY(mark);
        QCOMPARE(mark->lastSendTime(), newest);
        QVERIFY(mark->contains(before.constFirst().msgId().value_or(QString())));

        // Nothing stored: a mark with no ids and time 0, still the toast.
        const QString nobody = u"10099"_qs;
        vt::test::await(ConversationDao(f->db()).upsertConversation(Conversation(
            nobody, u"Nobody"_qs, {}, QString(), 0, u"text"_qs, 0, 0, 0, 0, 1, 0, 0, 0, {}, {})));
        auto empty = open(nobody);
        vt::test::await(empty->sending()->clearHistoryNow());
        const auto none = f->container->get<ClearedChatsStore>().markOf(nobody);
        QVERIFY(none);
        QVERIFY(none->ids().isEmpty());
        QCOMPARE(none->lastSendTime(), 0);
        QTRY_COMPARE(f->toasts.size(), 2);
    }
};

VT_TEST_MAIN(TestChatSending)
#include "test_chat_sending.moc"
