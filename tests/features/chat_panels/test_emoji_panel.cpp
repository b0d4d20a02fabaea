// The emoji panel: its ten categories checked against the colour emoji font, emoji going to
// the caret and the recent list (kept across a restart), and stickers sent through the real
// MessageSender to the demo backend.
#include "composition/services/services.h"
#include "panels_fixture.h"
#include "test_main.h"

#include "composition/chat_panels_factory.h"
#include "core/text/rich_text.h"
#include "core/util/service_container.h"
#include "data/repo/emoji_repository.h"
#include "data/store/recent_emoji_notifier.h"
#include "features/chat_panels/emoji_categories.h"
#include "features/chat_panels/emoji_panel_controller.h"

#include <QAbstractItemModelTester>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRawFont>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QTextLayout>

using namespace vt;
using namespace vt::test;

namespace {

const QString kEmojiFont = QStringLiteral("Noto Color Emoji");

// The glyphs the colour emoji font shapes the text into, whether any is missing, and whether
// another font drew anything visible (a glyph with an advance).
struct Shaped {
    int glyphs = 0;
    bool missing = false;
    bool otherFont = false;
};
Shaped shape(const QString& text)
{
    QFont font(kEmojiFont);
    font.setPixelSize(40);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    Shaped out;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        if (run.rawFont().familyName() != kEmojiFont) {
            for (const QPointF& advance :
                run.rawFont().advancesForGlyphIndexes(run.glyphIndexes())) {
                out.otherFont = out.otherFont || advance.x() > 0;
            }
        } else {
            out.glyphs += int(run.glyphIndexes().size());
        }
        for (const quint32 g : run.glyphIndexes()) {
            if (g == 0) {
                out.missing = true;
            }
        }
    }
    return out;
}

int graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int n = 0;
    while (finder.toNextBoundary() != -1) {
        ++n;
    }
    return n;
}

} // namespace

class TestEmojiPanel : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ChatSyncFixture> f;
    std::unique_ptr<SendingTarget> target;
    ToastLog toasts;

    [[nodiscard]] std::unique_ptr<EmojiPanelController> panel()
    {
        auto c = std::unique_ptr<EmojiPanelController>(
            ChatPanelsFactory::emojiPanel(*f->container, target.get(), nullptr));
        new QAbstractItemModelTester(c->page(), c.get());
        return c;
    }
    [[nodiscard]] QStringList recent() const
    {
        return f->container->get<RecentEmojiNotifier>().emoji();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFontDatabase::families().contains(kEmojiFont),
            "the colour emoji font (fonts-noto-color-emoji) is not installed");
    }
    void init()
    {
        f = std::make_unique<ChatSyncFixture>();
        f->container->get<AppI18n>().loadNow(QStringLiteral("en"));
        toasts = {};
        toasts.follow(f->container->get<NoticeBus>(), this);
        f->startSignedIn();
        target = std::make_unique<SendingTarget>(*f, bob);
    }
    void cleanup()
    {
        target.reset();
        f.reset();
    }

    // Sizes, ends and the shared faces of the ten categories; every entry is one emoji: one
    // grapheme cluster that the colour font draws as one glyph of its own.
    void categories_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("first");
        QTest::addColumn<QString>("last");
        const auto row = [](int i, const char* key, int size, QStringList first, const char* last) {
            QTest::newRow(key) << i << QString::fromLatin1(key) << size << first
                               << QString::fromLatin1(last);
        };
        row(0, "common", 66, { u"1f600"_qs, u"1f62c"_qs, u"1f601"_qs }, "2639");
        row(1, "smileys", 48, { u"1f971"_qs, u"1f972"_qs, u"1f976"_qs }, "2620");
        row(2, "gestures", 52, { u"1f44b"_qs, u"1f91a"_qs, u"1f590"_qs }, "1f930");
        row(3, "animals", 61, { u"1f436"_qs, u"1f431"_qs, u"1f42d"_qs }, "26a1");
        row(4, "food", 59, { u"1f34e"_qs, u"1f34f"_qs, u"1f350"_qs }, "1f9cb");
        row(5, "activity", 54, { u"26bd"_qs, u"1f3c0"_qs, u"1f3c8"_qs }, "1f9e9");
        row(6, "travel", 59, { u"1f697"_qs, u"1f695"_qs, u"1f699"_qs }, "1f324");
        row(7, "objects", 61, { u"1f4f1"_qs, u"1f4f2"_qs, u"1f4bb"_qs }, "1f514");
        row(8, "symbols", 44, { u"2764"_qs, u"1f494"_qs, u"1f495"_qs }, "1f7f0");
        row(9, "flags", 40, { u"1f1e8-1f1f3"_qs, u"1f1ed-1f1f0"_qs, u"1f1f2-1f1f4"_qs },
            "1f1fa-1f1f3");
    }
    void categories()
    {
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(int, size);
        QFETCH(QStringList, first);
        QFETCH(QString, last);
        QCOMPARE(EmojiCategory::all().size(), 10);
        const EmojiCategory& c = EmojiCategory::all().at(index);
        QCOMPARE(c.key, key);
        QCOMPARE(c.entries.size(), size);
        QCOMPARE(c.entries.mid(0, 3), first);
        QCOMPARE(c.entries.constLast(), last);
        QCOMPARE(QSet<QString>(c.entries.begin(), c.entries.end()).size(), size);
        if (key == u"flags") {
            for (const QString& e : c.entries) {
                QVERIFY2(
                    QRegularExpression(u"^1f1(e[6-9a-f]|f[0-9a-f])-1f1(e[6-9a-f]|f[0-9a-f])$"_qs)
                        .match(e)
                        .hasMatch(),
                    qPrintable(e));
            }
        }
        const QStringList glyphs = c.glyphs();
        for (int i = 0; i < glyphs.size(); ++i) {
            const QString& g = glyphs.at(i);
            const QString what = key + u' ' + c.entries.at(i);
            QVERIFY2(!g.isEmpty(), qPrintable(what));
            QCOMPARE(text::emojiCodeOf(g), c.entries.at(i));
            QVERIFY2(graphemes(g) == 1, qPrintable(what + u" is not one cluster"_qs));
            const Shaped s = shape(g);
            QVERIFY2(s.glyphs == 1 && !s.missing && !s.otherFont,
                qPrintable(what + u" is not one glyph of the colour font"_qs));
        }
        // The tab's icon is one emoji the same font draws, and nothing else.
        const Shaped icon = shape(c.shownIcon());
        QVERIFY(c.icon.startsWith(c.shownIcon()));
        QVERIFY2(
            graphemes(c.shownIcon()) == 1 && icon.glyphs == 1 && !icon.missing && !icon.otherFont,
            qPrintable(QStringLiteral("%1: %2 glyphs, missing %3, other font %4")
                           .arg(key)
                           .arg(icon.glyphs)
                           .arg(icon.missing)
                           .arg(icon.otherFont)));
    }

    // Only the three named faces stand in two categories.
    void sharedEntries()
    {
        QHash<QString, int> seen;
        for (const EmojiCategory& c : EmojiCategory::all()) {
            for (const QString& e : c.entries) {
                ++seen[e];
            }
        }
        QStringList shared;
        for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
            if (it.value() > 1) {
                shared << it.key();
            }
        }
        shared.sort();
        QCOMPARE(shared, (QStringList { u"1f60d"_qs, u"1f921"_qs, u"1f970"_qs }));
    }

    // A new panel opens on the first category; clicking an emoji inserts it and moves it to
    // the front of the recent list without a copy; the 25th distinct one drops the oldest;
    // the recent page follows the list.
    void emojiGoesToCaretAndRecent()
    {
        auto c = panel();
        QCOMPARE(c->tab(), 0);
        QCOMPARE(c->page()->glyphs(), EmojiCategory::all().at(0).glyphs());
        const QStringList common = EmojiCategory::all().at(0).glyphs();
        c->chooseEmoji(common.at(0));
        c->chooseEmoji(common.at(1));
        c->chooseEmoji(common.at(0));
        QCOMPARE(target->inserted, (QStringList { common.at(0), common.at(1), common.at(0) }));
        QTRY_COMPARE(recent(), (QStringList { common.at(0), common.at(1) }));

        c->selectTab(EmojiPanelController::kRecentTab);
        QCOMPARE(c->page()->glyphs(), recent());
        for (int i = 2; i < 26; ++i) {
            c->chooseEmoji(common.at(i));
        }
        QTRY_COMPARE(recent().size(), 24);
        QCOMPARE(recent().constFirst(), common.at(25));
        QVERIFY(!recent().contains(common.at(1)));
        QVERIFY(!recent().contains(common.at(0)));
        QCOMPARE(c->page()->glyphs(), recent());
        // The panel stays on its tab; an empty cell does nothing.
        c->chooseEmoji(QString());
        QCOMPARE(c->tab(), EmojiPanelController::kRecentTab);
        QCOMPARE(target->inserted.size(), 27);
    }

    // The recent list survives a restart: a new preference store on the same file reads it.
    void recentKeptAcrossRestart()
    {
        auto c = panel();
        const QStringList flags = EmojiCategory::all().at(9).glyphs();
        c->chooseEmoji(flags.at(0));
        c->chooseEmoji(flags.at(3));
        QTRY_COMPARE(recent(), (QStringList { flags.at(3), flags.at(0) }));
        const QString ini = f->dir.filePath(QStringLiteral("prefs.ini"));
        c.reset();
        f->container.reset();
        f->prefs.reset();
        auto reopened = openPrefs(ini);
        ServiceContainer again;
        vt::registerServices(again);
        again.provide<CredentialStore>(reopened.get());
        QCOMPARE(
            again.get<RecentEmojiNotifier>().emoji(), (QStringList { flags.at(3), flags.at(0) }));
    }

    // A failed sticker fetch shows the failed state (the other pages are unaffected); the
    // retry asks again and shows the list.
    void stickerFetchFailsThenRetries()
    {
        f->demo.loopback().queueReply(QStringLiteral("/enterprise/emoji/index"),
            ScriptedReply::envelope(500, {}, u"boom"_qs));
        auto c = panel();
        CustomStickerList* list = c->stickers();
        QTRY_COMPARE(list->state(), CustomStickerList::State::Failed);
        QVERIFY(!list->hasValue());
        QCOMPARE(c->page()->count(), 66);
        c->retryStickers();
        QTRY_COMPARE(list->state(), CustomStickerList::State::Loaded);
        QCOMPARE(list->count(), 0);
    }

    // Stickers: fetched once and shown in the server's order; a tap sends the sticker (the
    // panel does not refuse an image that failed to load); muted, the toast and no send.
    void stickers()
    {
        EmojiRepository& repo = f->container->get<EmojiRepository>();
        QTemporaryDir files;
        for (const char* name : { "one.png", "two.png" }) {
            QFile file(files.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(200, 'x'));
        }
        vt::test::await(repo.upload(files.filePath(u"one.png"_qs)));
        vt::test::await(repo.upload(files.filePath(u"two.png"_qs)));

        auto c = panel();
        CustomStickerList* list = c->stickers();
        new QAbstractItemModelTester(list, c.get());
        QTRY_COMPARE(list->state(), CustomStickerList::State::Loaded);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->stickers().at(0).name, u"one.png"_qs);
        c->selectTab(EmojiPanelController::kStickerTab);
        QCOMPARE(c->page()->count(), 0);

        const qsizetype listed
            = f->demo.loopback().requestsTo(QStringLiteral("/enterprise/emoji/index")).size();
        auto second = panel();
        QCOMPARE(second->stickers()->count(), 2);
        QCOMPARE(f->demo.loopback().requestsTo(QStringLiteral("/enterprise/emoji/index")).size(),
            listed);

        c->chooseSticker(1);
        QTRY_COMPARE(target->results.size(), 1);
        QVERIFY(target->results.constFirst().ok);
        const QJsonObject sent = f->demo.loopback()
                                     .requestsTo(QStringLiteral("/enterprise/im/sendMessage"))
                                     .constLast()
                                     .json();
        QCOMPARE(sent.value(u"content").toString(), list->stickers().at(1).src);

        target->speak = false;
        c->chooseSticker(0);
        QTRY_COMPARE(toasts.texts,
            QStringList { f->container->get<AppI18n>().t(u"group.noSpeakNoSend"_qs) });
        QCOMPARE(target->results.size(), 1);
    }
};

VT_TEST_MAIN(TestEmojiPanel)
#include "test_emoji_panel.moc"
