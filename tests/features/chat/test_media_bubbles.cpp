// What the media and card bubbles show: their sizes, badges and colours as tables, the
// payload each message kind hands its bubble, and the shared song and article readers.
#include "core/i18n/app_i18n.h"
#include "data/model/news_card.h"
#include "data/news/news_feed.h"
#include "domain/tunora/music_card.h"
#include "features/chat/bubble_layout.h"
#include "features/chat/chat_content_actions.h"
#include "features/chat/message_list_model.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace vt;

namespace {

// The reader's own id: payloadOf passes it to setMe, so a message built with this as its sender
// counts as our own.
const QString kOwnId = QStringLiteral("10001");
const QString kPeerId = QStringLiteral("10002");

// Builds one message with fixed ids, name and status, leaving only what the tests vary. The sender
// defaults to the peer, so a test about our own message has to pass kOwnId as the last argument.
// The two objects go to different places in the message: ext holds the fields of the kind itself,
// extra the additional top-level ones, and the card readers below treat them with different
// priority.
Message message(const QString& type, const QString& content, const QJsonObject& ext = {},
    const QJsonObject& extra = {}, const QString& from = kPeerId)
{
    return Message(1, 1001, QStringLiteral("m1"), std::nullopt, kPeerId, from,
        QStringLiteral("Bob"), QString(), kOwnId, kOwnId, type, content, 1000, {}, ext, 0, 0, 0, 0,
        QStringLiteral("sent"), extra);
}

} // namespace

// Checks come in two styles. Pure layout functions are called directly with numbers from a _data
// table, while payload tests build a message, run it through a real MessageListModel and read back
// what a bubble would receive. Qt Test calls each _data slot before the slot of the same name and
// runs that slot once per row, so the two names must stay paired.
class TestMediaBubbles : public QObject {
    Q_OBJECT
private:
    // Shared by the model and the expectations: payloadOf hands it to every model, and the tests
    // call t() on it, so both sides of a comparison come from the same loaded texts.
    AppI18n m_i18n;
    test::ManualClock m_clock;

    // Puts the message alone into a new model and reads row 0, so no state of one message reaches
    // the next. The payload is the return value; the form, which names the kind of bubble, is
    // written only when the caller passes a pointer.
    QVariantMap payloadOf(const Message& m, QString* form = nullptr)
    {
        MessageListModel model(m_i18n, m_clock);
        model.setMe(kOwnId);
        model.setWindow({ m }, true);
        if (form) {
            *form = model.data(model.index(0), MessageListModel::FormRole).toString();
        }
        return model.data(model.index(0), MessageListModel::PayloadRole).toMap();
    }

private Q_SLOTS:
    // Qt Test runs this once before the first test, so the texts are loaded before any model or
    // t() call needs them.
    void initTestCase() { m_i18n.loadNow(QStringLiteral("en")); }

    // A side of -1 means the box leaves it open: FitWidth fixes only the width, FitHeight only the
    // height. The fit is kept as an int in the column, which is why the rows cast it and imageBox
    // casts the result.
    void imageBox_data()
    {
        QTest::addColumn<int>("fixMode");
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("fit");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        using F = BubbleLayout::Fit;
        // With fixMode 0 a wider picture is held to a width of 200, so 4000 x 3000 gives 200 x
        // 150. Portrait and square pictures are held to a height of 240 instead, giving 180 x 240
        // and 240 x 240.
        QTest::newRow("landscape")
            << 0 << 4000.0 << 3000.0 << 1280.0 << int(F::Cover) << 200.0 << 150.0;
        QTest::newRow("portrait") << 0 << 3000.0 << 4000.0 << 1280.0 << int(F::Cover) << 180.0
                                  << 240.0;
        QTest::newRow("square") << 0 << 500.0 << 500.0 << 1280.0 << int(F::Cover) << 240.0 << 240.0;
        // The ratio is kept when shrinking: 1000 x 500 becomes 640 x 320. The next row, already
        // small enough at 300 x 100, is not enlarged.
        QTest::newRow("fixMode 3 scaled to the window")
            << 3 << 1000.0 << 500.0 << 900.0 << int(F::Fill) << 640.0 << 320.0;
        QTest::newRow("fixMode 3 small")
            << 3 << 300.0 << 100.0 << 900.0 << int(F::Fill) << 300.0 << 100.0;
        QTest::newRow("fixMode 3 without size")
            << 3 << 0.0 << 0.0 << 900.0 << int(F::FitWidth) << 120.0 << -1.0;
        // Modes 2 and 1 ignore the picture's own 100 x 50 and return one fixed side, 240 high or
        // 200 wide.
        QTest::newRow("fixMode 2")
            << 2 << 100.0 << 50.0 << 900.0 << int(F::FitHeight) << -1.0 << 240.0;
        QTest::newRow("fixMode 1")
            << 1 << 100.0 << 50.0 << 900.0 << int(F::FitWidth) << 200.0 << -1.0;
        // A just-sent picture before the server's copy tells its size.
        QTest::newRow("no size") << 0 << 0.0 << 0.0 << 1280.0 << int(F::FitWidth) << 120.0 << -1.0;
        // The same picture as in the first row, but the narrower window lowers the width limit
        // from 200 to 160, and the height follows to 120.
        QTest::newRow("narrow window")
            << 0 << 4000.0 << 3000.0 << 420.0 << int(F::Cover) << 160.0 << 120.0;
    }
    void imageBox()
    {
        QFETCH(int, fixMode);
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(double, window);
        QFETCH(int, fit);
        QFETCH(double, width);
        QFETCH(double, height);
        const BubbleLayout::Box box = BubbleLayout::imageBox(fixMode, w, h, window);
        QCOMPARE(int(box.fit), fit);
        QCOMPARE(box.width, width);
        QCOMPARE(box.height, height);
    }

    void videoBox_data()
    {
        QTest::addColumn<double>("w");
        QTest::addColumn<double>("h");
        QTest::addColumn<double>("window");
        QTest::addColumn<QSizeF>("box");
        // The same limits as for pictures: 200 wide gives 200 * 1080 / 1920 = 112.5, and the
        // portrait row, 240 high, gives 240 * 1080 / 1920 = 135. The fraction is kept, not
        // rounded.
        QTest::newRow("1920 x 1080") << 1920.0 << 1080.0 << 1280.0 << QSizeF(200, 112.5);
        QTest::newRow("portrait") << 1080.0 << 1920.0 << 1280.0 << QSizeF(135, 240);
        // Unlike a picture, a video without a size still gets both sides, so its bubble has a
        // definite shape.
        QTest::newRow("no size") << 0.0 << 0.0 << 1280.0 << QSizeF(200, 120);
        QTest::newRow("narrow window") << 1920.0 << 1080.0 << 420.0 << QSizeF(160, 90);
    }
    void videoBox()
    {
        QFETCH(double, w);
        QFETCH(double, h);
        QFETCH(double, window);
        QFETCH(QSizeF, box);
        QCOMPARE(BubbleLayout::videoBox(w, h, window), box);
    }

    // The width starts at 180 and grows by 9 per second: 10 s gives 180 + 90 = 270 and 31 s gives
    // 459. At 32 s the sum would be 468, so the limit of 460 takes over. A negative length counts
    // as zero.
    void voice_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<double>("width");
        QTest::newRow("none") << qint64(0) << 180.0;
        QTest::newRow("10 s") << qint64(10) << 270.0;
        QTest::newRow("31 s") << qint64(31) << 459.0;
        QTest::newRow("32 s and longer") << qint64(60) << 460.0;
        QTest::newRow("negative") << qint64(-5) << 180.0;
    }
    void voice()
    {
        QFETCH(qint64, seconds);
        QFETCH(double, width);
        QCOMPARE(BubbleLayout::voiceWidth(seconds), width);
    }

    // One, two, then three arcs, a third of the 900 ms cycle each.
    void waveArcs()
    {
        // The values sit just on either side of each third. The last one matters because progress
        // can be exactly 1.0: three arcs must remain, where simply counting thirds from one would
        // give a fourth.
        const QList<QPair<double, int>> cases { { 0.0, 1 }, { 0.32, 1 }, { 0.34, 2 }, { 0.66, 2 },
            { 0.67, 3 }, { 0.999, 3 }, { 1.0, 3 } };
        for (const auto& [progress, arcs] : cases) {
            QCOMPARE(BubbleLayout::waveArcs(progress), arcs);
        }
    }

    // The badge of a file message as its payload lower-cases the extension.
    void fileBadge_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("colour");
        QTest::newRow("Report.PDF") << u"Report.PDF"_qs << u"PDF"_qs << u"#e5483c"_qs;
        QTest::newRow("docx") << u"a.docx"_qs << u"DOCX"_qs << u"#2f7be5"_qs;
        QTest::newRow("xls") << u"a.xls"_qs << u"XLS"_qs << u"#2e9e5b"_qs;
        QTest::newRow("pptx") << u"a.pptx"_qs << u"PPTX"_qs << u"#f0812d"_qs;
        QTest::newRow("7z") << u"a.7z"_qs << u"7Z"_qs << u"#8a55d6"_qs;
        QTest::newRow("m4a") << u"a.m4a"_qs << u"M4A"_qs << u"#f2a516"_qs;
        QTest::newRow("mov") << u"a.MOV"_qs << u"MOV"_qs << u"#1a9c9c"_qs;
        QTest::newRow("tar.gz") << u"archive.tar.gz"_qs << u"GZ"_qs << u"#5f6368"_qs;
        QTest::newRow("jpeg") << u"a.jpeg"_qs << u"JPEG"_qs << u"#5f6368"_qs;
        QTest::newRow("markdown") << u"a.markdown"_qs << u"MARK"_qs << u"#5f6368"_qs;
        QTest::newRow("ends with a dot") << u"notes."_qs << u"?"_qs << u"#5f6368"_qs;
        QTest::newRow("no dot") << u"README"_qs << u"?"_qs << u"#5f6368"_qs;
    }
    void fileBadge()
    {
        QFETCH(QString, name);
        QFETCH(QString, badge);
        QFETCH(QString, colour);
        QString form;
        const QVariantMap p = payloadOf(message(u"file"_qs, u"https://a.com/f/1"_qs,
                                            { { u"name"_qs, name }, { u"size"_qs, 2048 } }),
            &form);
        QCOMPARE(form, u"file"_qs);
        QCOMPARE(p.value(u"badge"_qs).toString(), badge);
        // QColor::name() returns lower-case #rrggbb, so the colours in the table must be written
        // that way.
        QCOMPARE(p.value(u"badgeColor"_qs).value<QColor>().name(), colour);
        QCOMPARE(p.value(u"name"_qs).toString(), name);
        QCOMPARE(p.value(u"size"_qs).toString(), u"2.00 KB"_qs);
    }

    // What each kind hands its bubble; outside media only from http or https.
    void payloads()
    {
        QString form;
        // The scheme is matched without regard to case, and the address is passed on exactly as it
        // was written.
        QVariantMap p = payloadOf(message(u"image"_qs, u"HTTPS://a.com/p.jpg"_qs,
                                      { { u"width"_qs, 4000 }, { u"height"_qs, 3000 } }),
            &form);
        QCOMPARE(form, u"image"_qs);
        QCOMPARE(p.value(u"url"_qs).toString(), u"HTTPS://a.com/p.jpg"_qs);
        QCOMPARE(p.value(u"width"_qs).toDouble(), 4000.0);

        // A peer's local or UNC path is never read: the bubble gets no address.
        for (const QString& path :
            { u"/etc/passwd"_qs, u"file:///etc/hosts"_qs, u"\\\\server\\share\\a.jpg"_qs }) {
            // A null and an empty QString compare equal, so this holds whether the payload has an
            // empty url or none at all.
            QCOMPARE(payloadOf(message(u"image"_qs, path)).value(u"url"_qs).toString(), QString());
        }
        // Our own message's local copy is used while it exists.
        QTemporaryDir dir;
        // The file must really exist for the local path to be chosen, so an empty one is created
        // here. The temporary directory deletes it when dir goes out of scope, which is after the
        // comparison.
        const QString local = dir.filePath(u"sent.jpg"_qs);
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The path is read from extra rather than ext, and the message is sent by kOwnId; the
        // local copy then wins over the https address.
        QCOMPARE(payloadOf(message(u"image"_qs, u"https://a.com/p.jpg"_qs, {},
                               { { u"localPath"_qs, local } }, kOwnId))
                     .value(u"url"_qs)
                     .toString(),
            local);

        // 75 seconds become 01:15. The poster follows the same rule as the picture address, so a
        // file: one is dropped.
        p = payloadOf(message(u"video"_qs, u"https://a.com/v.mp4"_qs,
                          { { u"duration"_qs, 75 }, { u"poster"_qs, u"file:///x.jpg"_qs } }),
            &form);
        QCOMPARE(form, u"video"_qs);
        QCOMPARE(p.value(u"durationText"_qs).toString(), u"01:15"_qs);
        QCOMPARE(p.value(u"poster"_qs).toString(), QString());

        p = payloadOf(message(u"voice"_qs, u"https://a.com/v.m4a"_qs), &form);
        QCOMPARE(form, u"voice"_qs);
        QCOMPARE(p.value(u"duration"_qs).toInt(), 0);

        // A size of zero gives an empty text, not a zero with a unit.
        p = payloadOf(message(u"file"_qs, u"https://a.com/f"_qs, { { u"size"_qs, 0 } }));
        QCOMPARE(p.value(u"size"_qs).toString(), QString());

        // For a call, type 1 means video; type 2 does not.
        p = payloadOf(message(u"webrtc"_qs, u"Call 01:05"_qs, { { u"type"_qs, 1 } }), &form);
        QCOMPARE(form, u"webrtc"_qs);
        QVERIFY(p.value(u"video"_qs).toBool());
        QVERIFY(!payloadOf(message(u"webrtc"_qs, u"x"_qs, { { u"type"_qs, 2 } }))
                     .value(u"video"_qs)
                     .toBool());

        // Only the id is known here, so name and avatar stay empty instead of being filled from
        // the message text.
        p = payloadOf(message(u"contact"_qs, u"[card]"_qs, { { u"id"_qs, u"10003"_qs } }), &form);
        QCOMPARE(form, u"contact"_qs);
        QCOMPARE(p.value(u"name"_qs).toString(), QString());
        QCOMPARE(p.value(u"avatar"_qs).toString(), QString());

        // With an empty address the title comes from the message's content.
        p = payloadOf(message(u"location"_qs, u"Home"_qs, { { u"address"_qs, u""_qs } }), &form);
        QCOMPARE(form, u"location"_qs);
        QCOMPARE(p.value(u"title"_qs).toString(), u"Home"_qs);

        // A song without a name shows the service's title twice.
        p = payloadOf(message(u"tunora"_qs, u"[Music]"_qs), &form);
        QCOMPARE(form, u"tunora"_qs);
        QCOMPARE(p.value(u"name"_qs).toString(), m_i18n.t(u"tunora.title"_qs));
        QCOMPARE(p.value(u"footer"_qs).toString(), m_i18n.t(u"tunora.title"_qs));

        // An article: the feed's name and the time in the meta line, its picture if any.
        p = payloadOf(message(u"news"_qs, u"[News]"_qs,
                          { { u"title"_qs, u"T"_qs }, { u"source"_qs, u"ithome"_qs },
                              { u"image"_qs, u"https://a.com/n.jpg"_qs } }),
            &form);
        QCOMPARE(form, u"news"_qs);
        // This article has no published time, so the meta line is the feed's name alone, with no
        // separator left over.
        QCOMPARE(p.value(u"meta"_qs).toString(), m_i18n.t(u"news.source.ithome"_qs));
        QCOMPARE(p.value(u"image"_qs).toString(), u"https://a.com/n.jpg"_qs);
        // Feed keys are case-sensitive: "ITHOME" matches no feed and the meta line stays empty.
        // The missing title falls back to the general news title.
        p = payloadOf(message(u"news"_qs, u"[News]"_qs, { { u"source"_qs, u"ITHOME"_qs } }));
        QCOMPARE(p.value(u"meta"_qs).toString(), QString());
        QCOMPARE(p.value(u"title"_qs).toString(), m_i18n.t(u"news.title"_qs));

        // Kinds without a bubble of their own say so.
        p = payloadOf(message(u"diy"_qs, u"x"_qs), &form);
        QCOMPARE(form, u"unsupported"_qs);
        QCOMPARE(p.value(u"text"_qs).toString(), m_i18n.t(u"common.diy"_qs));
        p = payloadOf(message(u"money"_qs, u"x"_qs), &form);
        QCOMPARE(form, u"unsupported"_qs);
        QCOMPARE(p.value(u"text"_qs).toString(), m_i18n.t(u"common.nonsupportMsg"_qs));
    }

    void musicCard()
    {
        // Keys from "extends" first; a missing or empty one from the top level ("extra").
        const MusicCard card = musicCardOf(message(u"tunora"_qs, {},
            { { u"songId"_qs, u"186016"_qs }, { u"name"_qs, u"晴天"_qs }, { u"singer"_qs, u""_qs },
                { u"albumId"_qs, QJsonValue() } },
            { { u"singer"_qs, u"周杰伦"_qs }, { u"audioUrl"_qs, u"https://a.com/s.mp3"_qs },
                { u"albumId"_qs, 7 }, { u"songId"_qs, 1 } }));
        // The id arrives as the string "186016" and is read as a number; it wins over the 1 in
        // extra. The empty singer and the null albumId count as missing, so those two come from
        // extra.
        QCOMPARE(card.songId, 186016);
        QCOMPARE(card.singer, u"周杰伦"_qs);
        QCOMPARE(card.albumId, 7);
        QVERIFY(card.playable());
        QCOMPARE(card.displayTitle(), u"《晴天》- 周杰伦"_qs);

        const MusicCard empty = musicCardOf(message(u"tunora"_qs, {}));
        QCOMPARE(empty.songId, 0);
        QVERIFY(!empty.playable());
        // Without a name the title marks remain, but the dash before the singer is left out along
        // with the singer.
        QCOMPARE(empty.displayTitle(), u"《》"_qs);
    }

    void newsCard()
    {
        const NewsCard card = newsCardOf(message(u"news"_qs, {},
            { { u"id"_qs, u"n1"_qs }, { u"title"_qs, u""_qs },
                { u"published"_qs, u"2026-12-01T09:30:00"_qs } },
            { { u"title"_qs, u"From extra"_qs }, { u"link"_qs, u"https://a.com/1"_qs } }));
        QCOMPARE(card.id, u"n1"_qs);
        QCOMPARE(card.title, u"From extra"_qs);
        QCOMPARE(card.link, u"https://a.com/1"_qs);
        // QVERIFY leaves the function when it fails, so the next line dereferences the time only
        // when there is one.
        QVERIFY(card.published);
        QCOMPARE(card.published->date(), QDate(2026, 12, 1));
        // Text that is not a date leaves the time unset and does not turn into some default date.
        QVERIFY(
            !newsCardOf(message(u"news"_qs, {}, { { u"published"_qs, u"soon"_qs } })).published);

        QVERIFY(!newsFeedByKey(u"ITHOME"_qs));
        QCOMPARE(newsFeedByKey(u"ithome"_qs)->nameKey, u"news.source.ithome"_qs);
        // An exact count, so adding or removing a feed means changing this number too.
        QCOMPARE(newsFeeds().size(), 12);
        QVERIFY(!newsFeedByKey(u"corvane"_qs)->coverLookup);
    }

    // Audio files open only by their address; every other file also locally.
    void filePreviewOptions()
    {
        // Reduces the options to their choice keys in the given order, so the comparisons below
        // also fix that "local" comes before "online".
        const auto choices = [](const QString& extension) {
            QStringList out;
            for (const QVariant& option : ChatContentActions::filePreviewOptions(extension)) {
                out << option.toMap().value(u"choice"_qs).toString();
            }
            return out;
        };
        QCOMPARE(choices(u"MP3"_qs), QStringList { u"online"_qs });
        QCOMPARE(choices(u"aac"_qs), QStringList { u"online"_qs });
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments; the one-element lists above do not need them.
        QCOMPARE(choices(u"pdf"_qs), (QStringList { u"local"_qs, u"online"_qs }));
        // A file without an extension is treated like any other that is not audio.
        QCOMPARE(choices(QString()), (QStringList { u"local"_qs, u"online"_qs }));
        const QVariantMap local = ChatContentActions::filePreviewOptions(u"pdf"_qs).at(0).toMap();
        // Title and subtitle are text keys here, not translated text, so whoever shows them has to
        // look them up.
        QCOMPARE(local.value(u"title"_qs).toString(), u"message.localPreview"_qs);
        QCOMPARE(local.value(u"subtitle"_qs).toString(), u"message.download"_qs);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated code comes in through
// the include below, which must follow the class and carry the file's base name.
VT_TEST_GUILESS_MAIN(TestMediaBubbles)
#include "test_media_bubbles.moc"
