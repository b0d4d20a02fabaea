/*
 * Shortens outside text for log lines: clip bounds its length, and excerpt adds the full size and
 * escapes the clipped head.
 */
#include "core/util/log_excerpt.h"

#include <algorithm>

namespace vt::log {

QString clip(QStringView text, qsizetype maxUnits)
{
    if (text.size() <= maxUnits) {
        return text.toString();
    }
    qsizetype cut = std::max<qsizetype>(maxUnits, 0);
    // With a limit of 16 and a pair at indexes 15 and 16, the cut moves back to 15. Reading
    // text[cut] is in range because the text is longer than the limit.
    if (cut > 0 && text[cut - 1].isHighSurrogate() && text[cut].isLowSurrogate()) {
        --cut;
    }
    return text.first(cut).toString() + u'…';
}

namespace {

// Characters that would break a log line or reorder what follows it on a terminal.
bool needsEscape(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029
        || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x061C
        || c == 0x200E || c == 0x200F;
}

} // namespace

QString excerpt(QStringView text, qsizetype headUnits)
{
    const QString head = clip(text, headUnits);
    QString shown;
    shown.reserve(head.size() + 8);
    for (const QChar c : head) {
        if (needsEscape(c.unicode())) {
            shown += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
        } else {
            shown += c;
        }
    }
    // The outside text goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("%1 字符，开头：%2").arg(text.size()).arg(shown);
}

} // namespace vt::log
