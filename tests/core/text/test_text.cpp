/*
 * Checks how text from outside is turned into what the screen, the log and the link opener use:
 * HTML to plain text, emoji tokens to characters, links found and classed, names and log lines cut
 * short. Qt Test pairs each slot with the one of the same name plus "_data": the latter fills a
 * table, then the former runs once for each row and fetches the columns by name. The two describe
 * overloads flatten segment lists into strings, so a whole parse can be compared at once. The
 * policy tests also share two environment variables, which have to be set or cleared before the
 * policy is built.
 */
#include "core/text/custom_emoji.h"
#include "core/text/emoji_sequence.h"
#include "core/text/link_text.h"
#include "core/text/rich_text.h"
#include "core/util/log_excerpt.h"
#include "core/util/outside_text.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QUrl>
#include <QtTest>

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/usetiter.h>

using namespace vt::text;
namespace outside = vt::outside;

namespace {

// Segments written compactly: plain text as is, links as "<text|url>".
QString describe(const QList<LinkSegment>& segments)
{
    QString out;
    for (const auto& s : segments) {
        out += s.isLink() ? QStringLiteral("<%1|%2>").arg(s.text, s.url) : s.text;
    }
    return out;
}

// Emoji segments as "text" and "{emoji}".
QString describe(const QList<EmojiSegment>& segments)
{
    // Quotes mark where each text segment starts and ends. Two neighbouring text segments would
    // read "a""b", so an expected string such as "[!x] "{❤} also proves that a refused token was
    // merged into the text round it.
    QString out;
    for (const auto& s : segments) {
        out += s.isEmoji() ? u'{' + s.text + u'}' : u'"' + s.text + u'"';
    }
    return out;
}

// The policy for the safety rows, independent of the environment: first the official roots, then
// the block list. The braces fill the members by position, so swapping the two lists would still
// compile but reverse the meaning. The words are in lower case, while the rows spell them in other
// ways.
LinkPolicy testPolicy()
{
    return { { QStringLiteral("vantorell.com") },
        { QStringLiteral("blockedbrand"), QStringLiteral("bad.example"), QStringLiteral("禁止") } };
}

} // namespace

// Lets a LinkSafety value travel through a test data column, which stores its cells as QVariant.
// The macro has to stand outside any namespace, hence the fully qualified name.
Q_DECLARE_METATYPE(vt::text::LinkSafety)

class TestText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Whatever is not a valid reference has to come back exactly as written, so half the rows
    // expect their own input.
    void entities_data()
    {
        // Columns come before rows, and each row must stream its values in column order and with
        // the column types. A bare string literal is stored as a QString, so it fits these
        // columns. The names have to match those in QFETCH.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("amp between letters") << "a&amp;b"
                                             << "a&b";
        QTest::newRow("upper-case name") << "a&AMP;b"
                                         << "a&b";
        // U+1F600 lies above U+FFFF, so one reference has to yield two UTF-16 units, D83D and
        // DE00.
        QTest::newRow("hex code point") << "&#x1F600;" << QStringLiteral("\U0001F600");
        QTest::newRow("hex upper X") << "&#X41;"
                                     << "A";
        QTest::newRow("decimal") << "&#65;"
                                 << "A";
        // 0x110000 is one past 0x10FFFF, the last Unicode code point.
        QTest::newRow("beyond range") << "&#x110000;"
                                      << "&#x110000;";
        // Without the x the digits are read as decimal, so F makes the whole reference invalid; it
        // is not cut down to &#1.
        QTest::newRow("hex digits without x") << "&#1F;"
                                              << "&#1F;";
        QTest::newRow("zero") << "&#0;"
                              << "&#0;";
        // D83D is only the first half of a surrogate pair. Decoding it would leave a string that
        // is not valid UTF-16.
        QTest::newRow("lone surrogate stays") << "&#xD83D;"
                                              << "&#xD83D;";
        QTest::newRow("unknown name") << "&foo;"
                                      << "&foo;";
        QTest::newRow("nbsp is a blank") << "a&nbsp;b"
                                         << "a b";
        QTest::newRow("quotes") << "&ldquo;x&rdquo;" << QStringLiteral("\u201Cx\u201D");
        QTest::newRow("no ampersand") << "plain"
                                      << "plain";
    }
    void entities()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(decodeHtmlEntities(input), expected);
    }

    // The rows pin the order of the conversion as much as its result: tags go first, entities are
    // decoded after them.
    void plainText_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        // The "<" opens a tag that never closes, so everything from there to the end is dropped,
        // and the blank left after "a" is trimmed.
        QTest::newRow("stray less-than reads as an unclosed tag") << " a <3 "
                                                                  << "a";
        // Text with neither tag nor entity is returned untouched, outer blanks and \r\n included.
        // Compare the "carriage returns" row, where an entity is present and the line ends are
        // normalised.
        QTest::newRow("plain kept as is") << " a\r\nb "
                                          << " a\r\nb ";
        QTest::newRow("paragraphs") << "<p>one</p><p>two</p>"
                                    << "one\ntwo";
        QTest::newRow("line breaks") << "a<br>b<BR/>c<br />d"
                                     << "a\nb\nc\nd";
        // The image turns into a token, not into the character. That is the form
        // parseEmojiSegments and previewText expand later.
        QTest::newRow("emoji image") << R"(x<img class="e" emoji-name="1f44d" src="a.png">y)"
                                     << "x[!1f44d]y";
        // Tag and attribute names match in any case, blanks round "=" are allowed, and the closing
        // quote need not be the same kind as the opening one.
        QTest::newRow("emoji image mixed quotes") << "<IMG Emoji-Name = '1f600\" />"
                                                  << "[!1f600]";
        QTest::newRow("image without name") << "a<img src=\"x.png\">b"
                                            << "ab";
        QTest::newRow("other tags removed") << "<b>bold</b> <span>x</span>"
                                            << "bold x";
        QTest::newRow("unclosed tag at end") << "text <a href"
                                             << "text";
        // Four breaks shrink to two line feeds, so at most one empty line stands between
        // paragraphs.
        QTest::newRow("many breaks collapse") << "a<br><br><br><br>b"
                                              << "a\n\nb";
        // Both \r\n and a lone \r become a single \n; treating each character on its own would
        // give an empty line between a and b.
        QTest::newRow("carriage returns") << "a\r\nb\rc&amp;"
                                          << "a\nb\nc&";
        // If entities were decoded before the tags are removed, &lt;b&gt; would turn into a real
        // tag and vanish, and the result would be empty.
        QTest::newRow("entities after tags") << "<p>&lt;b&gt;</p>"
                                             << "<b>";
    }
    void plainText()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(richToPlainText(input), expected);
    }

    // A preview goes further than plain text: tokens become characters and all lines are joined
    // into one.
    void preview_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("token to character") << "hi [!1f600]" << QStringLiteral("hi \U0001F600");
        // The paragraph ends, the two line feeds and the blanks round b form one run of white
        // space, which becomes a single blank.
        QTest::newRow("lines joined") << "<p>a</p>\n\n<p> b </p>"
                                      << "a b";
        // A token that cannot be expanded stays readable as typed: zz is not hexadecimal, and d83d
        // is half a surrogate pair.
        QTest::newRow("invalid token kept") << "[!zz] [!d83d]"
                                            << "[!zz] [!d83d]";
        QTest::newRow("ideographic space collapses") << QStringLiteral("a\u3000\u3000b") << "a b";
        // Two steps in a row: the image gives the token [!2764-fe0f], and the token then gives the
        // heart and its variation selector.
        QTest::newRow("image emoji")
            << R"(<img emoji-name="2764-fe0f">)" << QStringLiteral("\u2764\uFE0F");
        QTest::newRow("only blanks") << "   "
                                     << "";
    }
    void preview()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(previewText(input), expected);
    }

    // Expected strings use the notation of describe: quotes for text, braces for emoji.
    void emojiSegments_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text only") << "abc"
                                   << "\"abc\"";
        QTest::newRow("around") << "a[!1f600]b" << QStringLiteral("\"a\"{\U0001F600}\"b\"");
        // Nothing lies between the two tokens, and no empty text segment may appear there.
        QTest::newRow("adjacent") << "[!1f600][!2764]" << QStringLiteral("{\U0001F600}{\u2764}");
        QTest::newRow("surrogate stays text") << "x[!d83d]"
                                              << "\"x[!d83d]\"";
        QTest::newRow("not hex stays text") << "[!hello]y"
                                            << "\"[!hello]y\"";
        // Splitting at the hyphen gives "1f600" and an empty part. One bad part refuses the whole
        // token; the valid face before it is not rescued.
        QTest::newRow("empty part invalid") << "[!1f600-]"
                                            << "\"[!1f600-]\"";
        // Three code points joined by hyphens make one segment, so the family is drawn as one
        // picture instead of a man, a joiner and a woman.
        QTest::newRow("zwj family is one segment")
            << "[!1f468-200d-1f469]" << QStringLiteral("{\U0001F468\u200D\U0001F469}");
        // A refused token does not stop the parse: "[!x]" and the blank after it form one text
        // segment, and the search goes on to find the heart.
        QTest::newRow("invalid then valid")
            << "[!x] [!2764]" << QStringLiteral("\"[!x] \"{\u2764}");
    }
    void emojiSegments()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(describe(parseEmojiSegments(input)), expected);
    }

    // Multi-code-point emoji survive characters -> token -> characters.
    void emojiRoundTrip_data()
    {
        // The code is the hexadecimal value of each code point, joined by hyphens. It counts code
        // points, not UTF-16 units: the flag has four units but gives two parts, 1f1e8 and 1f1f3.
        QTest::addColumn<QString>("chars");
        QTest::addColumn<QString>("code");
        QTest::newRow("single") << QStringLiteral("\U0001F600") << "1f600";
        QTest::newRow("zwj family")
            << QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466")
            << "1f468-200d-1f469-200d-1f467-200d-1f466";
        QTest::newRow("flag") << QStringLiteral("\U0001F1E8\U0001F1F3") << "1f1e8-1f1f3";
        // "#" is U+0023 and is written 23, so codes carry no leading zeros.
        QTest::newRow("keycap") << QStringLiteral("#\uFE0F\u20E3") << "23-fe0f-20e3";
        QTest::newRow("skin tone") << QStringLiteral("\U0001F44D\U0001F3FD") << "1f44d-1f3fd";
        QTest::newRow("heart with selector") << QStringLiteral("\u2764\uFE0F") << "2764-fe0f";
    }
    void emojiRoundTrip()
    {
        QFETCH(QString, chars);
        QFETCH(QString, code);
        QCOMPARE(emojiCodeOf(chars), code);
        QCOMPARE(emojiCharOf(code), chars);
        // Codes are written in lower case but read in either, so a token typed as [!1F600] still
        // works.
        QCOMPARE(emojiCharOf(code.toUpper()), chars);
        const QString token = emojiTokenOf(chars);
        QCOMPARE(token, QStringLiteral("[!") + code + u']');
        // The letters on both sides prove that the token ends exactly at its bracket: three
        // segments, with the emoji in the middle.
        const auto segments = parseEmojiSegments(QStringLiteral("a") + token + QStringLiteral("b"));
        // QCOMPARE leaves the function when it fails, so the access to segments[1] below is
        // reached only with three segments present.
        QCOMPARE(segments.size(), 3);
        // The extra parentheses keep the comma inside the braces from being read as another macro
        // argument.
        QCOMPARE(segments[1], (EmojiSegment { EmojiSegment::Kind::emoji, chars }));
        QCOMPARE(previewText(token), chars);
    }

    // An invalid code gives nullopt, not an empty string. The cases are no part at all, code point
    // zero, one past the last code point, the last surrogate, and an empty part between two
    // hyphens.
    void emojiCharOfInvalid()
    {
        QCOMPARE(emojiCharOf(u""), std::nullopt);
        QCOMPARE(emojiCharOf(u"0"), std::nullopt);
        QCOMPARE(emojiCharOf(u"110000"), std::nullopt);
        QCOMPARE(emojiCharOf(u"dfff"), std::nullopt);
        QCOMPARE(emojiCharOf(u"1f600--41"), std::nullopt);
    }

    // A token stands for an emoji or nothing: what would fake a line, reverse a preview or
    // spell a letter stays as written.
    void tokensExpandOnlyToEmoji_data()
    {
        // The codes are hexadecimal: "a" is U+000A, a line feed, not the letter, and "41" is the
        // letter A.
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("expands");
        QTest::newRow("line feed") << "a" << false;
        QTest::newRow("carriage return") << "d" << false;
        QTest::newRow("line separator") << "2028" << false;
        QTest::newRow("paragraph separator") << "2029" << false;
        QTest::newRow("right-to-left override") << "202e" << false;
        QTest::newRow("isolate") << "2067" << false;
        QTest::newRow("letter") << "41" << false;
        // 31 is the digit 1, which is refused alone but accepted in the keycap row, where fe0f and
        // 20e3 follow it. The sequence decides, not the single code point.
        QTest::newRow("digit alone") << "31" << false;
        QTest::newRow("joiner alone") << "200d" << false;
        // Each part has to fit: a valid face in front does not carry an override or, in the next
        // row, a line break along with it.
        QTest::newRow("override inside a sequence") << "1f600-202e" << false;
        QTest::newRow("line break after a face") << "1f600-a" << false;
        // Only bare hexadecimal digits count. A prefix or a sign, which general number parsers
        // often accept, refuses the token.
        QTest::newRow("hex prefix") << "0x1f600" << false;
        QTest::newRow("sign") << "+1f600" << false;
        // Nine digits are too many although the value is still 1f600; six digits with one leading
        // zero pass further down.
        QTest::newRow("too many digits") << "00001f600" << false;
        QTest::newRow("face") << "1f600" << true;
        QTest::newRow("face, leading zeros") << "01f600" << true;
        QTest::newRow("keycap") << "31-fe0f-20e3" << true;
        QTest::newRow("flag") << "1f1e8-1f1f3" << true;
        // A black flag followed by tag characters that spell the region, closed by the cancel tag
        // e007f. Those code points are invisible by themselves and are accepted here as part of
        // the flag.
        QTest::newRow("subdivision flag") << "1f3f4-e0067-e0062-e0065-e006e-e0067-e007f" << true;
        QTest::newRow("skin tone alone") << "1f3fb" << true;
        QTest::newRow("copyright sign") << "a9" << true;
    }
    void tokensExpandOnlyToEmoji()
    {
        QFETCH(QString, code);
        QFETCH(bool, expands);
        QCOMPARE(emojiCharOf(code).has_value(), expands);
        const QString text = QStringLiteral("x[!") + code + QStringLiteral("]y");
        const auto segments = parseEmojiSegments(text);
        // An expanded token stands between x and y and makes three segments. A refused one merges
        // with both letters into a single text segment.
        QCOMPARE(segments.size(), expands ? 3 : 1);
        // Only a refused code has a fixed preview, namely the text itself, unchanged. Expanded
        // codes are compared with their characters in emojiRoundTrip.
        if (!expands) {
            QCOMPARE(previewText(text), text);
        }
    }

    // The pictograph table is Unicode's own: checked against ICU for every code point, and
    // every recommended emoji (sequences included) goes through a token and back.
    void emojiTableMatchesUnicode()
    {
        // Runs over the entire code space, surrogates and unassigned code points included, and
        // stops at the first difference, naming it as U+ with at least four digits. An ICU with
        // newer Unicode data than the table can therefore make this fail.
        for (UChar32 cp = 0; cp <= 0x10FFFF; ++cp) {
            const bool expected = u_hasBinaryProperty(cp, UCHAR_EXTENDED_PICTOGRAPHIC);
            if (isPictographic(char32_t(cp)) != expected) {
                QFAIL(qPrintable(QStringLiteral("U+%1").arg(cp, 4, 16, QLatin1Char('0'))));
            }
        }
        // ICU does nothing in a call whose status already holds an error, so it has to start as
        // U_ZERO_ERROR.
        UErrorCode status = U_ZERO_ERROR;
        // This property covers whole sequences as well as single code points, so flags, keycaps
        // and families are tested too.
        icu::UnicodeSet rgi(icu::UnicodeString(u"[:RGI_Emoji:]"), status);
        QVERIFY(U_SUCCESS(status));
        icu::UnicodeSetIterator it(rgi);
        int checked = 0;
        while (it.next()) {
            // The iterator yields either a string, for a sequence, or a single code point; both
            // are brought to one type here.
            const icu::UnicodeString item
                = it.isString() ? it.getString() : icu::UnicodeString(it.getCodepoint());
            // The length is passed because the ICU buffer need not end in a null. QString copies
            // the units, so chars stays valid after item is gone.
            const QString chars(reinterpret_cast<const QChar*>(item.getBuffer()), item.length());
            const QString token = emojiTokenOf(chars);
            const auto segments = parseEmojiSegments(token);
            if (segments.size() != 1 || !segments[0].isEmoji() || segments[0].text != chars) {
                QFAIL(qPrintable(token));
            }
            ++checked;
        }
        // Guards against a hollow pass: if the set came back empty, the loop would check nothing
        // and report no failure.
        QVERIFY(checked > 3000);
    }

    // One-line texts: no line breaks, controls or bidirectional overrides from outside text.
    void oneLine_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Each kind of line break becomes a blank. \r\n gives one blank, not two, because runs of
        // blanks collapse.
        QTest::newRow("line breaks")
            << QStringLiteral("a\nb\r\nc\u2028d\u2029e\u0085f") << "a b c d e f";
        // Direction controls vanish without leaving a blank, so x and evil close up; the blank
        // before y was in the input.
        QTest::newRow("override and isolates")
            << QStringLiteral("x\u202Eevil\u202C \u2066y\u2069") << "xevil y";
        // Escape and the C1 control U+009B are dropped outright, while tab, vertical tab and form
        // feed in the next row count as blanks.
        QTest::newRow("controls") << QStringLiteral("a\u0001b\u001Bc\u009Bd") << "abcd";
        QTest::newRow("tabs and blanks") << QStringLiteral("\t a \v\f b ") << "a b";
        // The joiner is invisible too, but dropping it would break the family into two separate
        // faces.
        QTest::newRow("emoji joiner kept") << QStringLiteral("\U0001F468\u200D\U0001F469")
                                           << QStringLiteral("\U0001F468\u200D\U0001F469");
        // Letters that run right to left by themselves are ordinary text. Only the characters that
        // force a direction are taken out.
        QTest::newRow("right-to-left text kept") << QStringLiteral("\u05E9\u05DC\u05D5\u05DD")
                                                 << QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    }
    void oneLine()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // The three functions must agree on these rows because the inputs hold no tag, entity or
        // token. A row with one of those belongs in the plain text or preview tables, since
        // oneLineText would treat it differently.
        QCOMPARE(oneLineText(input), expected);
        QCOMPARE(richToSingleLine(input), expected);
        QCOMPARE(previewText(input), expected);
    }

    // Covers the ways in which a line break or an override can reach a preview in disguise: as a
    // token, as an entity or as a tag.
    void previewCannotFakeLines_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tokens of line breaks") << "a[!a]b[!d]c[!2028]d"
                                               << "a[!a]b[!d]c[!2028]d";
        QTest::newRow("token of an override") << "ok [!202e]txt.exe"
                                              << "ok [!202e]txt.exe";
        // The entity has to be decoded before line breaks are cleaned away. In the opposite order
        // U+2028 would appear after the cleaning and survive into the preview.
        QTest::newRow("entity of a line separator") << "a&#x2028;b"
                                                    << "a b";
        QTest::newRow("entity of an override") << "a&#x202e;b"
                                               << "ab";
        QTest::newRow("br tag") << "a<br>b"
                                << "a b";
    }
    void previewCannotFakeLines()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(previewText(input), expected);
    }

    // Log excerpts are cut between characters, never inside a surrogate pair.
    void clipOnCharacterBoundary_data()
    {
        // The limit counts UTF-16 units, and the ellipsis comes on top of it: "abcdef" cut at 3
        // gives three letters and "…".
        QTest::addColumn<QString>("input");
        QTest::addColumn<int>("units");
        QTest::addColumn<QString>("expected");
        const QString face = QStringLiteral("\U0001F600");
        QTest::newRow("short stays") << "abc" << 20 << "abc";
        QTest::newRow("ascii cut") << "abcdef" << 3 << QStringLiteral("abc…");
        // The units are a, high, low, high, low. A cut at 2 would fall between the halves of the
        // first face, so it moves back to 1 and only "a" is left.
        QTest::newRow("pair across the cut")
            << QString(QStringLiteral("a") + face + face) << 2 << QStringLiteral("a…");
        // Here the face fills units 0 and 1 exactly, so a cut at 2 falls on a boundary and keeps
        // it.
        QTest::newRow("pair before the cut")
            << QString(face + QStringLiteral("ab")) << 2 << QString(face + QStringLiteral("…"));
        // Nineteen letters and the first half of the face would make 20 units; the cut moves back
        // to 19.
        QTest::newRow("nineteen then a face") << QString(QString(19, u'x') + face + face) << 20
                                              << QString(QString(19, u'x') + QStringLiteral("…"));
    }
    void clipOnCharacterBoundary()
    {
        QFETCH(QString, input);
        QFETCH(int, units);
        QFETCH(QString, expected);
        const QString out = vt::log::clip(input, units);
        QCOMPARE(out, expected);
        // toUcs4 puts U+FFFD in place of an unpaired surrogate, so finding that value means a pair
        // was cut. The loop below looks for the same thing directly: a high half must be followed
        // by a low one.
        QVERIFY(!out.toUcs4().contains(0xFFFD));
        for (qsizetype i = 0; i < out.size(); ++i) {
            QVERIFY(
                !out[i].isHighSurrogate() || (i + 1 < out.size() && out[i + 1].isLowSurrogate()));
        }
    }

    void excerptIsShortAndOneLine()
    {
        // The text has 18 units before the run of z and 1,048,576 in it, 1,048,594 in all.
        const QString huge = QStringLiteral("line one\nline two\u202E") + QString(1 << 20, u'z');
        const QString out = vt::log::excerpt(huge);
        // The bound is on the finished excerpt, so the escapes and the printed length have to fit
        // in it as well.
        QVERIFY(out.size() < 80);
        // The excerpt states the length of the full text, here 1048594, so a reader of the log can
        // tell how much was left out.
        QVERIFY(out.contains(QString::number(huge.size())));
        QVERIFY(!out.contains(u'\n'));
        QVERIFY(!out.contains(QChar(0x202E)));
        // The line feed is written out as a visible backslash, u and four digits, not dropped, so
        // the log still shows that it was there.
        QVERIFY(out.contains(QStringLiteral("line one\\u000aline")));
    }

    void links_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "";
        // The final dot ends the sentence, not the host, so it goes back into the text after the
        // link.
        QTest::newRow("bare host at sentence end") << "see example.com."
                                                   << "see <example.com|http://example.com>.";
        QTest::newRow("scheme link trailing comma")
            << "go https://a.com/x?y=1, now"
            << "go <https://a.com/x?y=1|https://a.com/x?y=1>, now";
        QTest::newRow("upper-case scheme kept") << "HTTPS://A.COM/P"
                                                << "<HTTPS://A.COM/P|HTTPS://A.COM/P>";
        // Closing brackets at the end are trimmed without being paired with an opening one: the
        // link stops at x_(y and both brackets return to the text.
        QTest::newRow("www with parentheses") << "(see www.a.com/x_(y))"
                                              << "(see <www.a.com/x_(y|http://www.a.com/x_(y>))";
        QTest::newRow("www upper case") << "WWW.A.CN"
                                        << "<WWW.A.CN|http://WWW.A.CN>";
        // Chinese characters directly before a host do not join it, as no blank is usual there.
        // The underscore in foo_bar.com does, and prevents a link.
        QTest::newRow("chinese full stop")
            << QStringLiteral("访问a.com。") << QStringLiteral("访问<a.com|http://a.com>。");
        QTest::newRow("chinese punctuation after scheme link") << QStringLiteral(
            "看https://a.com/p）！") << QStringLiteral("看<https://a.com/p|https://a.com/p>）！");
        QTest::newRow("quotes and ellipsis trimmed") << QStringLiteral(
            "“https://a.com/”…") << QStringLiteral("“<https://a.com/|https://a.com/>”…");
        QTest::newRow("ascii ellipsis trimmed") << "https://a.com..."
                                                << "<https://a.com|https://a.com>...";
        // An ending has to match the whole last label: app is accepted, while apps and company,
        // which merely begin with known endings, are not.
        QTest::newRow("app linked") << "x.app"
                                    << "<x.app|http://x.app>";
        QTest::newRow("apps not linked") << "x.apps"
                                         << "x.apps";
        QTest::newRow("company is not com") << "a.company"
                                            << "a.company";
        QTest::newRow("email gives no link") << "mail me@x.com ok"
                                             << "mail me@x.com ok";
        // john.me has the shape of a host, so what follows matters too: the @ right after it makes
        // it part of an address.
        QTest::newRow("email with dotted name") << "john.me@x.com"
                                                << "john.me@x.com";
        QTest::newRow("part of a word") << "foo_bar.com"
                                        << "foo_bar.com";
        // With a scheme in front, the @ belongs to the URL and the link is kept whole. The host it
        // opens is b.com, as the hostOf rows show.
        QTest::newRow("user info in host") << "https://a.com@b.com"
                                           << "<https://a.com@b.com|https://a.com@b.com>";
        // Once the dot is trimmed nothing is left after www, so no link may remain.
        QTest::newRow("only punctuation after www") << "www."
                                                    << "www.";
        QTest::newRow("two links") << "a.com b.net"
                                   << "<a.com|http://a.com> <b.net|http://b.net>";
        QTest::newRow("bare host with path") << "a.io/p?q=1"
                                             << "<a.io/p?q=1|http://a.io/p?q=1>";
        // Lines with neither a dot nor "://" skip the pattern: these show where that holds.
        QTest::newRow("scheme link without a dot")
            << "at http://localhost:8080/x now"
            << "at <http://localhost:8080/x|http://localhost:8080/x> now";
        QTest::newRow("line without dot or scheme")
            << QStringLiteral("今天开会吗？www") << QStringLiteral("今天开会吗？www");
        // Finding links takes only the ASCII dot. Classing a URL is wider: the safety rows count
        // the same full-width dot as a dot when they look for blocked domains.
        QTest::newRow("full-width dot is no dot")
            << QStringLiteral("a\uFF0Ecom") << QStringLiteral("a\uFF0Ecom");
    }
    void links()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        const auto segments = parseLinkSegments(input);
        QCOMPARE(describe(segments), expected);
        // Nothing is lost or duplicated.
        QString joined;
        for (const auto& s : segments) {
            joined += s.text;
        }
        // The application can rebuild the message from its segments only if their texts, joined in
        // order, give back the input to the last character.
        QCOMPARE(joined, input);
        // The quick test never turns a link away: what it rules out, the pattern finds nothing in.
        if (!mayHoldLink(input)) {
            QVERIFY(!linkPattern().match(input).hasMatch());
        }
        const bool anyLink = std::any_of(
            segments.begin(), segments.end(), [](const LinkSegment& s) { return s.isLink(); });
        // Checked in one direction only: a link requires mayHoldLink to be true, but a true answer
        // with no link found is allowed and merely costs a pattern search.
        QVERIFY(!anyLink || mayHoldLink(input));
    }

    // The host comes back in lower case, without user info or port, so it can be compared directly
    // with the roots of a policy.
    void hostOf_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::newRow("plain") << "https://Sub.Vantorell.com/x"
                               << "sub.vantorell.com";
        // Everything before the @ is a user name, even when it looks like a domain.
        QTest::newRow("user info") << "https://a.com@b.com/x"
                                   << "b.com";
        // Found exactly as QUrl in strict mode finds it, which is how the link is opened: a
        // text it cannot parse strictly, or one without a scheme, has no host to class.
        QTest::newRow("backslash before at") << "https://evil.com\\@vantorell.com"
                                             << "";
        QTest::newRow("backslashes as slashes") << "https:\\\\evil.com\\x"
                                                << "";
        QTest::newRow("windows share") << "\\\\vantorell.com\\share"
                                       << "";
        QTest::newRow("percent in host") << "https://vant%6Frell.com/"
                                         << "";
        // Full-width letters are folded to ASCII when the host is parsed, so this spelling really
        // does lead to the plain one.
        QTest::newRow("full-width host")
            << QStringLiteral("https://ｖａｎｔｏｒｅｌｌ.com/") << "vantorell.com";
        QTest::newRow("with port") << "https://a.com:8080/p"
                                   << "a.com";
        QTest::newRow("bare www") << "www.a.com/p"
                                  << "";
        // Without "//" the part before the colon is read as a scheme, since a scheme may contain
        // dots; so there is no host here.
        QTest::newRow("bare with port") << "a.com:8080/p"
                                        << "";
        QTest::newRow("empty") << "  "
                               << "";
    }
    void hostOf()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QCOMPARE(hostOfUrl(url), host);
    }

    // Three outcomes, with the block list first: a blocked word wins even on an official host. An
    // official link needs a parsed host under one of the roots, and anything else is third party,
    // unparsable and empty text included.
    void safety_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<LinkSafety>("expected");
        const auto official = LinkSafety::official;
        const auto blocked = LinkSafety::blocked;
        const auto third = LinkSafety::thirdParty;
        QTest::newRow("root") << "https://vantorell.com" << official;
        QTest::newRow("subdomain") << "https://im.vantorell.com/a" << official;
        QTest::newRow("upper-case scheme and host") << "HTTPS://WWW.VANTORELL.COM/x" << official;
        QTest::newRow("www with scheme") << "http://www.vantorell.com/p" << official;
        // The opener only opens what QUrl gives a host; the bubble adds "http://" itself.
        QTest::newRow("bare www") << "www.vantorell.com/p" << third;
        // A root matches as the whole host or after a dot. A plain comparison of endings would
        // accept this host, as it does end in vantorell.com.
        QTest::newRow("suffix without dot") << "https://evilvantorell.com" << third;
        QTest::newRow("ours as user info") << "https://vantorell.com@evil.com/" << third;
        QTest::newRow("backslash trick") << "https://evil.com\\@vantorell.com" << third;
        QTest::newRow("ours in path only") << "https://evil.com/vantorell.com" << third;
        QTest::newRow("empty") << " " << third;
        // The block word is looked for in the whole URL, not just the host, and without regard to
        // case.
        QTest::newRow("blocked in path of our domain")
            << "https://vantorell.com/?go=BlockedBrand" << blocked;
        QTest::newRow("blocked domain") << "http://x.bad.example/p" << blocked;
        QTest::newRow("blocked chinese word") << QStringLiteral("https://a.com/禁止") << blocked;
        // The right host is not enough: under a scheme other than http or https the link does not
        // count as official.
        QTest::newRow("javascript scheme") << "javascript://vantorell.com/%0Aalert(1)" << third;
        QTest::newRow("file scheme") << "file://vantorell.com/etc/passwd" << third;
        QTest::newRow("host with port") << "https://vantorell.com:8443/x" << official;
        QTest::newRow("bare host with port") << "vantorell.com:8443/x" << third;
        // Where the written host and the opened one part ways, the link is not ours.
        QTest::newRow("backslash then at") << "https://vantorell.com\\@evil.com" << third;
        QTest::newRow("windows share") << "\\\\vantorell.com\\share" << third;
        QTest::newRow("backslashes as slashes") << "https:\\\\vantorell.com\\x" << third;
        // The encoded slash does not end the host part, so vantorell.com%2F is a user name and the
        // link leads to evil.com.
        QTest::newRow("encoded slash in user info") << "https://vantorell.com%2F@evil.com" << third;
        QTest::newRow("percent-encoded host") << "https://vant%6Frell.com/" << third;
        // The fully qualified name, with its final dot, is the same host; two dots are not.
        QTest::newRow("trailing dot") << "https://vantorell.com./" << official;
        QTest::newRow("subdomain, trailing dot") << "https://im.vantorell.com./a" << official;
        QTest::newRow("trailing dot and port") << "https://im.vantorell.com.:8443/" << official;
        QTest::newRow("two trailing dots") << "https://vantorell.com../" << third;
        QTest::newRow("stranger, trailing dot") << "https://evilvantorell.com./" << third;
        // The mirror image of "ours as user info": evil.com is only the user name, and the host
        // after the @ is ours.
        QTest::newRow("ours as user name") << "https://evil.com@vantorell.com/" << official;
        QTest::newRow("full-width spelling of ours")
            << QStringLiteral("https://ｖａｎｔｏｒｅｌｌ.com/") << official;
        // The block list holds against every spelling of the host and of the text.
        QTest::newRow("blocked, percent-encoded") << "https://blocked%62rand.com/" << blocked;
        // %2562 decodes to %62 and that to b, so one round of decoding would still miss the word.
        QTest::newRow("blocked, double percent-encoded")
            << "https://x.com/?q=blocked%2562rand" << blocked;
        QTest::newRow("blocked, full-width")
            << QStringLiteral("https://ｂｌｏｃｋｅｄｂｒａｎｄ.com/") << blocked;
        QTest::newRow("blocked, upper case") << "https://BLOCKEDBRAND.com" << blocked;
        // toAce turns the Chinese label into its xn-- form, in which the word is no longer
        // visible; the check has to turn it back before it compares.
        QTest::newRow("blocked, punycode of a chinese word")
            << "https://" + QString::fromLatin1(QUrl::toAce(QStringLiteral("禁止.com"))) << blocked;
        // The six bytes are the UTF-8 form of 禁止, so they have to be decoded together as text, not
        // one by one as characters.
        QTest::newRow("blocked, encoded chinese word")
            << "https://a.com/%E7%A6%81%E6%AD%A2" << blocked;
        QTest::newRow("blocked domain, full-width dot")
            << QStringLiteral("https://bad\uFF0Eexample/") << blocked;
    }
    void safety()
    {
        QFETCH(QString, url);
        QFETCH(LinkSafety, expected);
        QCOMPARE(linkSafetyOf(url, testPolicy()), expected);
    }

    // The web domain from the environment comes first among the official roots, followed by the
    // root of the API host: im.example.org adds example.org.
    void policyFromHost()
    {
        // Both variables have to be set before forApiHost is called, because the policy takes its
        // lists from them there.
        qputenv("VANTORELL_WEB_DOMAIN", "vantorell.com");
        // Entries are trimmed, put in lower case and dropped when empty, so this value gives just
        // foo and bar.com. An empty entry kept in the list would be found in every URL and block
        // them all.
        qputenv("VANTORELL_LINK_BLOCKLIST", " Foo , bar.com,,");
        const auto policy = LinkPolicy::forApiHost(QStringLiteral("im.example.org"));
        QCOMPARE(policy.officialRoots,
            QStringList({ QStringLiteral("vantorell.com"), QStringLiteral("example.org") }));
        QCOMPARE(
            policy.blockList, QStringList({ QStringLiteral("foo"), QStringLiteral("bar.com") }));
        QCOMPARE(linkSafetyOf(QStringLiteral("https://api.example.org/x"), policy),
            LinkSafety::official);
        QCOMPARE(rootDomainOf(QStringLiteral("localhost")), QStringLiteral("localhost"));
        // d is no known public suffix, so the last label counts as one and the root is the last
        // two labels.
        QCOMPARE(rootDomainOf(QStringLiteral("a.b.c.d")), QStringLiteral("c.d"));
        // With the variable gone the built-in list applies. A change in the number of built-in
        // words has to be matched in the next line.
        qunsetenv("VANTORELL_LINK_BLOCKLIST");
        QVERIFY(LinkPolicy::forApiHost(QStringLiteral("x.com")).blockList.size() == 10);
    }

    // The API host's official root is its registrable domain by the public suffix list; an
    // address is official only for itself.
    void officialRootOfApiHost_data()
    {
        QTest::addColumn<QString>("apiHost");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("official");
        // Keeps the rows short. The text is read as Latin-1, so hosts in other scripts cannot go
        // through this helper.
        const auto row = [](const char* name, const char* host, const char* url, bool official) {
            QTest::newRow(name) << QString::fromLatin1(host) << QString::fromLatin1(url)
                                << official;
        };
        // co.uk is a public suffix, so the root is vantorell.co.uk. Taking simply the last two
        // labels would give co.uk and make evil.co.uk, two rows down, official.
        row("co.uk: own domain", "im.vantorell.co.uk", "https://www.vantorell.co.uk/", true);
        row("co.uk: own root", "im.vantorell.co.uk", "https://vantorell.co.uk/", true);
        row("co.uk: a stranger", "im.vantorell.co.uk", "https://evil.co.uk/", false);
        row("co.uk: the suffix", "im.vantorell.co.uk", "https://co.uk/", false);
        row("com.cn: own domain", "im.vantorell.com.cn", "https://a.vantorell.com.cn/", true);
        row("com.cn: a stranger", "im.vantorell.com.cn", "https://shop.com.cn/", false);
        // The public suffix list also holds hosting domains such as github.io, under which
        // neighbours belong to different owners.
        row("github.io: a neighbour", "im.vantorell.github.io", "https://evil.github.io/", false);
        row("github.io: own", "im.vantorell.github.io", "https://x.vantorell.github.io/", true);
        row("com: own", "im.example.org", "https://api.example.org/x", true);
        row("ip: itself", "10.0.0.1", "https://10.0.0.1/x", true);
        row("ip: another", "10.0.0.1", "https://192.168.0.1/", false);
        // An address has no parent domain. Cut down to its last two parts it would become 0.1, and
        // this stranger would match.
        row("ip: same tail", "10.0.0.1", "https://1.0.0.1/", false);
        // The host ends in ".10.0.0.1", which would pass the usual test for a subdomain; for an
        // address only equality counts.
        row("ip: a name ending in it", "10.0.0.1", "https://a.10.0.0.1/", false);
        row("ipv6: another", "[::1]", "https://[::2]/", false);
        // A single label has no registrable domain, so like an address it covers itself and no
        // name below it.
        row("single label", "localhost", "https://a.localhost/", false);
        row("single label itself", "localhost", "https://localhost/", true);
        // The API host is normally written with its port; neither the port nor a final dot
        // changes whose links are the host's own.
        row("port: own host", "im.vantorell.com:8443", "https://im.vantorell.com/x", true);
        row("port: own root", "im.vantorell.com:8443", "https://vantorell.com:8443/", true);
        row("port: a stranger", "im.vantorell.com:8443", "https://evil.com:8443/", false);
        row("port: suffix without dot", "vantorell.com:8443", "https://evilvantorell.com/", false);
        row("ip and port: itself", "127.0.0.1:8443", "https://127.0.0.1:8443/x", true);
        row("ip and port: another", "127.0.0.1:8443", "https://127.0.0.2:8443/", false);
        row("ipv6 and port: itself", "[::1]:8443", "https://[::1]:8443/x", true);
        row("ipv6 and port: another", "[::1]:8443", "https://[::2]:8443/", false);
        // The API host may be written with or without brackets; both forms have to match the
        // bracketed host of the URL.
        row("ipv6 bare: itself", "::1", "https://[::1]/", true);
        row("ipv6 in brackets: itself", "[::1]", "https://[::1]/", true);
        row("final dot: own link", "im.vantorell.com", "https://im.vantorell.com./", true);
        row("final dot: api host", "im.vantorell.com.:8443", "https://www.vantorell.com/", true);
        row("final dot: a stranger", "im.vantorell.com", "https://evil.com./", false);
        row("final dot: single label", "localhost:8443", "https://localhost./", true);
    }
    void officialRootOfApiHost()
    {
        QFETCH(QString, apiHost);
        QFETCH(QString, url);
        QFETCH(bool, official);
        // policyFromHost sets this to vantorell.com, which adds that root to the policy. Emptied
        // here, the rows test the API host alone; otherwise the vantorell.com rows could pass
        // because of the variable.
        qputenv("VANTORELL_WEB_DOMAIN", "");
        const LinkPolicy policy = LinkPolicy::forApiHost(apiHost);
        QCOMPARE(isOfficialLink(url, policy), official);
        qunsetenv("VANTORELL_WEB_DOMAIN");
    }

    // The root of an API host written with a port, brackets or a final dot.
    void rootDomainOfHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("root");
        // The host doubles as the row name, so a failure shows directly which spelling went wrong.
        const auto row = [](const char* host, const char* root) {
            QTest::newRow(host) << QString::fromLatin1(host) << QString::fromLatin1(root);
        };
        row("im.vantorell.com", "vantorell.com");
        row("im.vantorell.com:8443", "vantorell.com");
        // The result is in lower case, whatever the case of the input.
        row("IM.Vantorell.COM:443", "vantorell.com");
        row("im.vantorell.com.", "vantorell.com");
        row("im.vantorell.com.:8443", "vantorell.com");
        row("im.vantorell.co.uk:8443", "vantorell.co.uk");
        row("localhost:8443", "localhost");
        row("127.0.0.1:8443", "127.0.0.1");
        row("127.0.0.1", "127.0.0.1");
        // The port goes but the brackets stay, while a bare ::1 keeps its bare form: the root
        // retains the spelling it was given.
        row("[::1]:8443", "[::1]");
        row("[::1]", "[::1]");
        row("::1", "::1");
        // Several colons without brackets mean an IPv6 address, so the final :2 is part of it and
        // must not be cut off as a port.
        row("fe80::1:2", "fe80::1:2");
        row(" ", "");
    }
    void rootDomainOfHost()
    {
        QFETCH(QString, host);
        QFETCH(QString, root);
        QCOMPARE(rootDomainOf(host), root);
    }

    // Every built-in block word, spelt in punycode (alone when it is not ASCII, else inside a
    // label that is not), with format characters inside, under six top-level domains.
    void blockedInEverySpelling()
    {
        // The built-in list is used only while this variable is unset, so a value left in the
        // environment would replace the words under test.
        qunsetenv("VANTORELL_LINK_BLOCKLIST");
        const LinkPolicy policy = LinkPolicy::forApiHost(QStringLiteral("im.vantorell.com"));
        QVERIFY(policy.blockList.size() >= 10);
        const QStringList tlds { u"com"_qs, u"cn"_qs, u"net"_qs, u"org"_qs, u"xyz"_qs, u"top"_qs };
        for (const QString& word : policy.blockList) {
            // A word that is a domain keeps its dots; a word in ASCII gets a Chinese lead so its
            // label has a punycode form.
            QStringList labels = word.split(u'.');
            // Punycode exists only for labels with a character outside ASCII, so a plain word
            // needs something added before it can be tested in that form.
            const bool ascii = std::all_of(
                word.cbegin(), word.cend(), [](QChar c) { return c.unicode() < 128; });
            if (ascii) {
                // Only the first label gets the lead: a word like bar.com would become 官方bar.com,
                // with its dots, and so its label borders, in place.
                labels.first() = u"官方"_qs + labels.first();
            }
            const QString unicodeHost = labels.join(u'.');
            for (const QString& tld : tlds) {
                const QString host = unicodeHost + u'.' + tld;
                const QString ace
                    = QString::fromLatin1(QUrl::toAce(host, QUrl::IgnoreIDNWhitelist));
                // Makes sure the host really holds a punycode label, first or further on. If the
                // conversion returned nothing or plain text, the checks below would not test what
                // they are meant to.
                QVERIFY2(ace.startsWith(u"xn--") || ace.contains(u".xn--"), qPrintable(ace));
                const QString url = u"https://"_qs + ace + u"/"_qs;
                QVERIFY2(linkSafetyOf(url, policy) == LinkSafety::blocked, qPrintable(url));
                // Host names ignore case, so the XN-- prefix and the encoded letters have to be
                // understood in upper case as well.
                QCOMPARE(linkSafetyOf(u"https://"_qs + ace.toUpper() + u"/"_qs, policy),
                    LinkSafety::blocked);
            }
            // Split by a zero-width space, a soft hyphen or a joiner, as text and as host.
            for (const QChar hidden : { QChar(0x200B), QChar(0x00AD), QChar(0x2060) }) {
                // The hidden character goes in after the first letter: foo becomes f, the hidden
                // character, oo. It looks the same on screen, but a plain search for foo would
                // miss it.
                const QString split = word.left(1) + hidden + word.mid(1);
                QVERIFY2(
                    linkSafetyOf(u"https://a.com/?q="_qs + split, policy) == LinkSafety::blocked,
                    qPrintable(word));
                // The same split word as a host, where URL parsing may drop or refuse the hidden
                // character; either way the link has to count as blocked.
                QVERIFY2(linkSafetyOf(u"https://"_qs + split + u".com/"_qs, policy)
                        == LinkSafety::blocked,
                    qPrintable(word));
            }
        }
        // The exact case of the report.
        QCOMPARE(linkSafetyOf(u"https://xn--vuqz89a.com/"_qs, policy), LinkSafety::blocked);
        // The counter-check: an ordinary host must not be blocked, or the tests above would pass
        // with a policy that blocks everything.
        QCOMPARE(linkSafetyOf(u"https://example.com/"_qs, policy), LinkSafety::thirdParty);
    }

    // The one rule for outside names and titles on screen.
    void shownNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << u"Alice"_qs << u"Alice"_qs;
        // Shown as it stands, the override would reverse the tail, and the name would read
        // "invexe.pdf" although it ends in .exe.
        QTest::newRow("right-to-left override")
            << QStringLiteral("inv\u202Efdp.exe") << QStringLiteral("invfdp.exe");
        // The marks and isolates go, and the two Arabic letters between them stay.
        QTest::newRow("marks and isolates")
            << QStringLiteral("\u200F\u2067\u0627\u0644\u061C\u2069")
            << QStringLiteral("\u0627\u0644");
        QTest::newRow("zero-width and soft hyphen")
            << QStringLiteral("Bo\u200Bb\u00AD\u2060\uFEFF") << u"Bob"_qs;
        QTest::newRow("lines and tabs")
            << QStringLiteral("  first\nsecond\r\n\tthird\u2028 ") << u"first second third"_qs;
        QTest::newRow("other controls") << QStringLiteral("a\u0007b\u009Bc") << u"abc"_qs;
        // U+200D holds the emoji together and U+200C is part of normal Persian spelling. Both are
        // invisible, but removing them would change what is shown.
        QTest::newRow("emoji sequence and joiners kept")
            << QStringLiteral("\U0001F469\u200D\U0001F4BB \u0645\u200C\u06CC")
            << QStringLiteral("\U0001F469\u200D\U0001F4BB \u0645\u200C\u06CC");
        // The limit of 64 is inclusive and counts visible characters, not units: in the last cut
        // row 63 letters and a family emoji of eight UTF-16 units still count as 64, and only the
        // b after them is cut.
        QTest::newRow("at the length") << QString(64, u'x') << QString(64, u'x');
        QTest::newRow("over the length")
            << QString(65, u'x') << QString(64, u'x') + QStringLiteral("…");
        QTest::newRow("ten thousand") << QString(10000, u'y') << QString(64, u'y') + u"…"_qs;
        // 63 letters and then an emoji of several code points: kept whole or not at all.
        QTest::newRow("cut between characters")
            << QString(63, u'a') + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467b")
            << QString(63, u'a') + QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467…");
        // Nothing visible is left, so the result is empty; a caller that needs something to show
        // has to provide it.
        QTest::newRow("only controls") << QStringLiteral("\u202E\u200B\n") << QString();
    }
    void shownNames()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // A cut name is 64 characters plus "…", 65 in all and thus over the limit again. A second
        // pass cuts back to the same 64 and adds the same ellipsis, which is why the repeated call
        // below is stable.
        QCOMPARE(outside::shownName(input), expected);
        // Applying the rule again changes nothing.
        QCOMPARE(outside::shownName(outside::shownName(input)), expected);
    }

    // The rows hold JSON as a server might send it, with numbers as numbers or as text and the
    // source under different keys.
    void customEmoji_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("src");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<qint64>("fileId");
        QTest::newRow("numbers") << QByteArray(R"({"src":"s","id":12,"file_id":7,"name":"n"})")
                                 << "s" << qint64(12) << qint64(7);
        // The id may be a number in quotes. A text that is no number gives 0 instead of an error.
        QTest::newRow("texts") << QByteArray(R"({"url":"u","id":"12","file_id":"x"})") << "u"
                               << qint64(12) << qint64(0);
        // The source can also stand under url or content; each row has just one of these keys. An
        // id of 1.5 is not whole and gives 0, it is not rounded.
        QTest::newRow("content fallback")
            << QByteArray(R"({"content":"c","id":1.5})") << "c" << qint64(0) << qint64(0);
        QTest::newRow("nothing") << QByteArray("{}") << "" << qint64(0) << qint64(0);
    }
    void customEmoji()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, src);
        QFETCH(qint64, id);
        QFETCH(qint64, fileId);
        // Text that is not valid JSON would yield an empty object here and look like the "nothing"
        // row, so a typing slip in a row shows up only as wrong values.
        const auto e = CustomEmoji::fromJson(QJsonDocument::fromJson(json).object());
        QCOMPARE(e.src, src);
        QCOMPARE(e.id, id);
        QCOMPARE(e.fileId, fileId);
        // toJson has to write the keys and types that fromJson reads, so an emoji stored and
        // loaded again is equal to the first, even when all its fields are empty or zero.
        QCOMPARE(CustomEmoji::fromJson(e.toJson()), e);
        // The key is written even when the id is 0, as three of the rows show.
        QVERIFY(e.toJson().contains(QStringLiteral("file_id")));
    }
};

// The .moc file included after this holds the meta-object code for TestText, which a Q_OBJECT
// class defined in a .cpp file needs. Qt Test finds the slots through it.
VT_TEST_GUILESS_MAIN(TestText)
#include "test_text.moc"
