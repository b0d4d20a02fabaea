#include "core/util/outside_text.h"

#include <QChar>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace vt::outside {

namespace {

// The text cut after `maxLength` characters as a reader counts them (grapheme clusters), so
// neither a surrogate pair nor an emoji sequence is split.
QString cutToLength(const QString& text, qsizetype maxLength)
{
    if (text.size() <= maxLength) {
        return text; // a character takes at least one unit
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    qsizetype cut = 0;
    while (finder.toNextBoundary() >= 0) {
        if (++count > maxLength) {
            break;
        }
        cut = finder.position();
    }
    if (count <= maxLength) {
        return text;
    }
    return QStringView(text).first(cut).trimmed().toString() + u'…';
}

void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// Calls `fn` with each code point of `text` (a lone surrogate as itself).
template <typename Fn> void forEachCodePoint(QStringView text, Fn fn)
{
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            fn(QChar::surrogateToUcs4(c, text[i + 1]));
            ++i;
        } else {
            fn(char32_t(c.unicode()));
        }
    }
}

// The first `maxUnits` units of `text` on one line.
QString collapse(QStringView text, qsizetype maxUnits);

} // namespace

bool isHiddenControl(char32_t c)
{
    if (c == 0x200C || c == 0x200D || (c >= 0xE0020 && c <= 0xE007F)) {
        return false;
    }
    return QChar::category(c) == QChar::Other_Format;
}

namespace {

QString collapse(QStringView text, qsizetype maxUnits)
{
    QString out;
    out.reserve(maxUnits);
    bool blank = false;
    forEachCodePoint(text.first(maxUnits), [&](char32_t c) {
        // Unicode white space as well (ideographic and no-break spaces, line separators).
        if (QChar::isSpace(c)) {
            blank = !out.isEmpty();
            return;
        }
        if (QChar::category(c) == QChar::Other_Control || isHiddenControl(c)) {
            return;
        }
        if (blank) {
            out.append(u' ');
            blank = false;
        }
        appendCodePoint(out, c);
    });
    return out;
}

} // namespace

QString withoutHiddenControls(QStringView text)
{
    QString out;
    out.reserve(text.size());
    forEachCodePoint(text, [&out](char32_t c) {
        if (!isHiddenControl(c)) {
            appendCodePoint(out, c);
        }
    });
    return out;
}

QString oneLine(QStringView text)
{
    return collapse(text, text.size());
}

QString shownName(QStringView text, qsizetype maxLength)
{
    // A character is rarely over 8 units (long emoji sequences): reading 16 per character is
    // enough for the cut.
    const qsizetype enough = std::min<qsizetype>(text.size(), maxLength * 16 + 16);
    const QString line = collapse(text, enough);
    QString cut = cutToLength(line, maxLength);
    if (enough < text.size() && !cut.endsWith(u'…')) {
        cut += u'…';
    }
    return cut;
}

} // namespace vt::outside
