// libFuzzer target: arbitrary text through the text services (rich text to plain and one-line
// text, emoji tokens, link segments and link classes, log excerpts), with the invariants that
// hostile input must never break.
#include "core/text/custom_emoji.h"
#include "core/text/emoji_sequence.h"
#include "core/text/link_text.h"
#include "core/text/rich_text.h"
#include "core/util/log_excerpt.h"

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vt;
using namespace vt::text;

namespace {

void check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// Covers the control characters (tab and newline included), the line and paragraph separators, and
// the direction embeddings, overrides and isolates. Any of these could break a line or show text
// in a false order.
bool endsLineOrReorders(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

void checkOneLine(const QString& s)
{
    for (const QChar c : s) {
        check(!endsLineOrReorders(c.unicode()));
    }
    check(s == s.trimmed());
    check(!s.contains(QStringLiteral("  ")));
}

// No high surrogate without its low one (lone surrogates of the input may pass through).
void checkPairsKept(const QString& in, const QString& out, qsizetype units)
{
    check(out.size() <= units + 1 || out == in);
    if (out != in && units > 0) {
        // The last unit of a clipped text is the cut mark. With units 5, four are kept instead of
        // five when the fifth is a high surrogate, as its partner would be cut off.
        const qsizetype kept = out.size() - 1;
        check(kept == units || (kept == units - 1 && in[units - 1].isHighSurrogate()));
    }
}

// Built on the first call and shared by later runs, so a result depends on the input alone.
const LinkPolicy& policy()
{
    static const LinkPolicy p { { QStringLiteral("vantorell.com") },
        { QStringLiteral("blockedbrand"), QStringLiteral("bad.example"),
            QStringLiteral("\u7981\u6B62") } };
    return p;
}

void checkLinks(const QString& text)
{
    QString joined;
    for (const LinkSegment& segment : parseLinkSegments(text)) {
        joined += segment.text;
        if (segment.isLink()) {
            // Text with any other scheme must stay plain and not become a link.
            check(segment.url.startsWith(u"http://", Qt::CaseInsensitive)
                || segment.url.startsWith(u"https://", Qt::CaseInsensitive));
            (void)linkSafetyOf(segment.url, policy());
        }
    }
    // The segments must add up to the input exactly, with nothing lost, repeated or rewritten.
    check(joined == text);

    const QString host = hostOfUrl(text);
    if (!host.isEmpty()) {
        // The host used for judging a link must be the one QUrl would open; if they differed, a
        // link could be judged by one host and lead to another.
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        check(url.isValid() && url.host(QUrl::EncodeUnicode).toLower() == host);
    }
    if (linkSafetyOf(text, policy()) == LinkSafety::official) {
        // Official only for a web address whose opened host is ours.
        const QUrl url(text.trimmed(), QUrl::StrictMode);
        check(url.isValid());
        const QString scheme = url.scheme().toLower();
        check(scheme == u"http" || scheme == u"https");
        check(host == u"vantorell.com" || host.endsWith(u".vantorell.com"));
    }
}

void checkEmoji(const QString& text)
{
    for (const EmojiSegment& segment : parseEmojiSegments(text)) {
        if (segment.isEmoji()) {
            check(isEmojiSequence(segment.text));
            // Turning an emoji into its code and back must give the same characters.
            check(emojiCharOf(emojiCodeOf(segment.text)) == segment.text);
        }
    }
    // Here the whole input is tried as a code; whatever it yields must be a real emoji sequence.
    if (const auto chars = emojiCharOf(text)) {
        check(isEmojiSequence(*chars));
        for (const QChar c : *chars) {
            check(!endsLineOrReorders(c.unicode()));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Longer inputs are skipped to keep single runs short; exactly 65536 bytes are still tested.
    if (size > 64 * 1024) {
        return 0;
    }
    const QString text
        = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    (void)richToPlainText(text);
    checkOneLine(richToSingleLine(text));
    checkOneLine(previewText(text));
    const QString line = oneLineText(text);
    checkOneLine(line);
    // Cleaning a line that is already clean must change nothing.
    check(oneLineText(line) == line);
    (void)decodeHtmlEntities(text);

    checkEmoji(text);
    checkLinks(text);

    // The first byte picks a limit from 0 to 39, for example 85 gives 5. Empty input has no first
    // byte to read.
    const qsizetype units = size > 0 ? data[0] % 40 : 0;
    checkPairsKept(text, log::clip(text, units), units);
    const QString excerpt = log::excerpt(text);
    check(!excerpt.contains(u'\n') && !excerpt.contains(QChar(0x202E)));
    check(excerpt.size() < 120);

    (void)CustomEmoji::fromJson(QJsonObject { { QStringLiteral("src"), text } });
    return 0;
}
