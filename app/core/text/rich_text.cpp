/*
 * Converts message text between its forms: HTML-like markup to plain text, emoji tokens to
 * characters and back, and either kind of text to one display line. Markup goes through
 * richToPlainText, which turns emoji images into tokens and tags into line breaks or nothing, then
 * decodes entities. previewText flattens that result and has parseEmojiSegments swap the tokens
 * for characters. Codes are checked in emojiCharOf, so the image step can write a token without
 * validating its name. The patterns and the entity table are function-local statics, built on
 * first use and constant afterwards.
 */
#include "core/text/rich_text.h"

#include "core/text/emoji_sequence.h"
#include "core/util/outside_text.h"

#include <QHash>

#include <algorithm>

namespace vt::text {

namespace {

using RE = QRegularExpression;

// Tests the ASCII ranges, so digits of other scripts do not pass; emojiCharOf relies on this
// before it parses the number.
bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F');
}

// Takes 1 to 0x10FFFF without the surrogates: 0xD83D, half of a UTF-16 pair, is refused, and so is
// 0, which would put a null character into the text.
bool isValidCodePoint(qint64 value)
{
    return value >= 1 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
}

// Keys must be lower case because decodeHtmlEntities lower-cases the name before the lookup:
// "&Amp;" finds "amp". A name that is not listed leaves the entity as written.
const QHash<QString, QString>& namedEntities()
{
    static const QHash<QString, QString> table {
        { QStringLiteral("nbsp"), QStringLiteral(" ") },
        { QStringLiteral("amp"), QStringLiteral("&") },
        { QStringLiteral("lt"), QStringLiteral("<") },
        { QStringLiteral("gt"), QStringLiteral(">") },
        { QStringLiteral("quot"), QStringLiteral("\"") },
        { QStringLiteral("apos"), QStringLiteral("'") },
        { QStringLiteral("ldquo"), QStringLiteral("\u201C") },
        { QStringLiteral("rdquo"), QStringLiteral("\u201D") },
        { QStringLiteral("lsquo"), QStringLiteral("\u2018") },
        { QStringLiteral("rsquo"), QStringLiteral("\u2019") },
        { QStringLiteral("hellip"), QStringLiteral("\u2026") },
        { QStringLiteral("middot"), QStringLiteral("\u00B7") },
        { QStringLiteral("mdash"), QStringLiteral("\u2014") },
        { QStringLiteral("ndash"), QStringLiteral("\u2013") },
        { QStringLiteral("times"), QStringLiteral("\u00D7") },
        { QStringLiteral("divide"), QStringLiteral("\u00F7") },
        { QStringLiteral("copy"), QStringLiteral("\u00A9") },
        { QStringLiteral("reg"), QStringLiteral("\u00AE") },
        { QStringLiteral("trade"), QStringLiteral("\u2122") },
        { QStringLiteral("deg"), QStringLiteral("\u00B0") },
    };
    return table;
}

// Replaces every match of `pattern` with what `replace` makes of it.
template <typename Fn> QString replaceEach(const QString& text, const RE& pattern, Fn replace)
{
    QString out;
    qsizetype cursor = 0;
    auto it = pattern.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(cursor, m.capturedStart() - cursor);
        out += replace(m);
        cursor = m.capturedEnd();
    }
    // The patterns passed in here match at least one character, so a cursor still at 0 means there
    // was no match.
    if (cursor == 0) {
        return text;
    }
    out += QStringView(text).mid(cursor);
    return out;
}

} // namespace

// The code part accepts any word characters and hyphens, so a match such as "[!hello]" is just a
// candidate; emojiCharOf decides whether it stands for an emoji.
const QRegularExpression& emojiTokenPattern()
{
    static const RE pattern(QStringLiteral(R"(\[!([\w-]+)\])"));
    return pattern;
}

// Makes one pass and does not read its own replacements again, so "&amp;lt;" becomes "&lt;" and
// not "<".
QString decodeHtmlEntities(const QString& text)
{
    if (!text.contains(u'&')) {
        return text;
    }
    static const RE entity(QStringLiteral(R"(&(#[xX]?[0-9a-fA-F]+|[a-zA-Z][a-zA-Z0-9]*);)"));
    return replaceEach(text, entity, [](const QRegularExpressionMatch& m) {
        const QString body = m.captured(1);
        if (body.startsWith(u'#')) {
            const bool hex = body.size() > 1 && (body[1] == u'x' || body[1] == u'X');
            bool ok = false;
            // "&#x41;" skips two characters and reads 41 in base 16, "&#65;" skips one and reads
            // base 10; both give "A". The pattern also lets "&#12ab;" through, which fails in base
            // 10 and so stays as written, as does a number too large for 64 bits.
            const qint64 value = QStringView(body).mid(hex ? 2 : 1).toLongLong(&ok, hex ? 16 : 10);
            // A lone surrogate would corrupt the text: it stays as written like any other
            // value outside the code-point range.
            if (!ok || !isValidCodePoint(value)) {
                return m.captured(0);
            }
            const char32_t cp = char32_t(value);
            return QString::fromUcs4(&cp, 1);
        }
        const auto found = namedEntities().constFind(body.toLower());
        return found == namedEntities().constEnd() ? m.captured(0) : *found;
    });
}

// The order of the steps matters. Images, breaks and closing block tags must be handled before the
// general tag removal, which would drop them without a trace: "a</p><p>b" has to become "a\nb",
// not "ab". Text with neither "<" nor "&" is returned untouched, so its line endings and outer
// blanks are kept.
QString richToPlainText(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    if (!text.contains(u'<') && !text.contains(u'&')) {
        return text;
    }
    static const RE img(QStringLiteral(R"(<img\b[^>]*>)"), RE::CaseInsensitiveOption);
    static const RE emojiName(
        QStringLiteral(R"(emoji-name\s*=\s*['"]([^'"]+)['"])"), RE::CaseInsensitiveOption);
    static const RE br(QStringLiteral(R"(<br\s*/?>)"), RE::CaseInsensitiveOption);
    static const RE blockClose(
        QStringLiteral(R"(</\s*(p|div|li|h[1-6]|tr)\s*>)"), RE::CaseInsensitiveOption);
    static const RE blockOpen(
        QStringLiteral(R"(<\s*(p|div|li|h[1-6]|tr)\b[^>]*>)"), RE::CaseInsensitiveOption);
    static const RE anyTag(QStringLiteral(R"(</?[^>]+(>|$))"));
    static const RE manyBreaks(QStringLiteral(R"(\n{3,})"));

    QString s = replaceEach(text, img, [](const QRegularExpressionMatch& m) {
        const auto name = emojiName.match(m.captured(0));
        return name.hasMatch() ? QStringLiteral("[!") + name.captured(1) + u']' : QString();
    });
    s.replace(br, QStringLiteral("\n"));
    s.replace(blockClose, QStringLiteral("\n"));
    s.remove(blockOpen);
    // An unclosed "<" matches up to the end of the text, so a tag cut off in the middle leaves
    // nothing behind.
    s.remove(anyTag);
    // Decoded after the tags are gone, so an escaped "&lt;b&gt;" survives as the visible text
    // "<b>". It also comes before the line-ending steps, so that a "&#13;" is normalised with the
    // rest.
    s = decodeHtmlEntities(s);
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    s.replace(manyBreaks, QStringLiteral("\n\n"));
    return s.trimmed();
}

QString richToSingleLine(const QString& text)
{
    return oneLineText(richToPlainText(text));
}

QString oneLineText(QStringView text)
{
    return outside::oneLine(text);
}

// Each part between hyphens becomes one code point, so "1f468-200d-1f469" gives three that form
// one sequence. One bad part rejects the whole code, including an empty part as in "1f468--1f469".
std::optional<QString> emojiCharOf(QStringView code)
{
    QString out;
    for (QStringView part : code.split(u'-')) {
        // Hexadecimal digits only: no "0x", sign or blanks.
        if (part.isEmpty() || part.size() > 6
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return isHexDigit(c); })) {
            return std::nullopt;
        }
        // At most six hexadecimal digits reach this line, so the conversion cannot fail or
        // overflow and needs no result flag.
        const qint64 value = part.toLongLong(nullptr, 16);
        if (!isValidCodePoint(value)) {
            return std::nullopt;
        }
        const char32_t cp = char32_t(value);
        out += QString::fromUcs4(&cp, 1);
    }
    // A token stands for an emoji only: never a line break, a control or a bidirectional
    // override that could fake lines or reverse a preview.
    if (out.isEmpty() || !isEmojiSequence(out)) {
        return std::nullopt;
    }
    return out;
}

// Goes through UCS-4 so that a surrogate pair counts as one code point: U+1F600 gives "1f600", not
// two halves. Nothing checks that the input is an emoji; "a" gives "61", which emojiCharOf may
// refuse.
QString emojiCodeOf(QStringView characters)
{
    QStringList parts;
    for (char32_t cp : characters.toUcs4()) {
        parts << QString::number(quint32(cp), 16);
    }
    return parts.join(u'-');
}

QString emojiTokenOf(QStringView characters)
{
    return QStringLiteral("[!") + emojiCodeOf(characters) + u']';
}

QList<EmojiSegment> parseEmojiSegments(const QString& text)
{
    QList<EmojiSegment> segments;
    qsizetype cursor = 0;
    auto it = emojiTokenPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const auto chars = emojiCharOf(m.capturedView(1));
        if (!chars) {
            // The cursor stays where it is, so a refused token joins the surrounding text:
            // "a[!zz]b[!1f600]" gives the text "a[!zz]b" and then one emoji.
            continue;
        }
        if (cursor < m.capturedStart()) {
            segments.append(
                { EmojiSegment::Kind::text, text.mid(cursor, m.capturedStart() - cursor) });
        }
        segments.append({ EmojiSegment::Kind::emoji, *chars });
        cursor = m.capturedEnd();
    }
    if (cursor < text.size()) {
        segments.append({ EmojiSegment::Kind::text, text.mid(cursor) });
    }
    return segments;
}

QString previewText(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    QString out;
    for (const auto& segment : parseEmojiSegments(richToSingleLine(text))) {
        out += segment.text;
    }
    // The emoji characters came in after the first one-line pass, so the joined text goes through
    // it again.
    return oneLineText(out);
}

} // namespace vt::text
