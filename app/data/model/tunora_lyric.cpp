/*
 * Turns lyric text into timed lines or, failing that, plain lines, and finds the line that belongs
 * to a playback position. lyricOf tries parseLrc first and uses plainLyricLines only when no timed
 * line came out. The lookups use a binary search, so they depend on the ascending order parseLrc
 * leaves behind. TunoraLyricSource::parse only tells an address from inline text; it loads
 * nothing.
 */
#include "data/model/tunora_lyric.h"

#include <QRegularExpression>

#include <algorithm>

namespace vt {

namespace {

const QRegularExpression& lineBreaks()
{
    // The pair "\r\n" stands first in the pattern, so it counts as one break and not as two.
    static const QRegularExpression re(QStringLiteral("\r\n|\r|\n"));
    return re;
}

// The number of a fraction of 1 to 3 digits in milliseconds.
qint64 fractionMs(QStringView digits)
{
    // The digit count sets the scale: "5" is 500 ms, "05" is 50 ms and "005" is 5 ms.
    const qint64 value = digits.toLongLong();
    switch (digits.size()) {
    case 1:
        return value * 100;
    case 2:
        return value * 10;
    default:
        return value;
    }
}

} // namespace

QString stripBom(const QString& text)
{
    return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
}

QList<LyricLine> parseLrc(const QString& raw)
{
    const QString text = stripBom(raw);
    QList<LyricLine> out;
    if (text.trimmed().isEmpty()) {
        return out;
    }
    static const QRegularExpression offsetTag(QStringLiteral("\\[offset:\\s*([+-]?\\d+)\\s*\\]"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression timeTag(
        QStringLiteral("\\[(\\d{1,3}):(\\d{1,2})(?:[.:](\\d{1,3}))?\\]"));

    qint64 offset = 0;
    // The first offset tag found anywhere in the text applies to all lines, including those before
    // it. A number too large for 64 bits counts as 0.
    if (const auto m = offsetTag.match(text); m.hasMatch()) {
        bool ok = false;
        const qint64 value = m.captured(1).toLongLong(&ok);
        offset = ok ? value : 0;
    }
    for (const QString& line : text.split(lineBreaks())) {
        QList<qint64> times;
        qsizetype textStart = -1;
        // A line may carry several tags: "[00:10][00:40]La" yields "La" at 10000 and at 40000 ms.
        // The words start after the last tag.
        auto it = timeTag.globalMatch(line);
        while (it.hasNext()) {
            const auto m = it.next();
            const qint64 ms = m.captured(1).toLongLong() * 60000 + m.captured(2).toLongLong() * 1000
                + (m.hasCaptured(3) ? fractionMs(m.capturedView(3)) : 0) + offset;
            // With an offset of -500, "[01:02.5]" gives 60000 + 2000 + 500 - 500 = 62000 ms. A
            // negative offset could push an early line below zero, so the time is held at 0.
            times.append(std::max<qint64>(ms, 0));
            textStart = m.capturedEnd(0);
        }
        if (times.isEmpty()) {
            continue;
        }
        const QString words = line.mid(textStart).trimmed();
        // A tag without words adds no line, so the line before it stays active past that time.
        if (words.isEmpty()) {
            continue;
        }
        for (const qint64 ms : times) {
            out.append({ ms, words });
        }
    }
    // Repeated tags put lines out of order, and activeIndex needs them ascending. The stable sort
    // keeps lines of equal time in the order of the text.
    std::stable_sort(out.begin(), out.end(),
        [](const LyricLine& a, const LyricLine& b) { return a.timeMs < b.timeMs; });
    return out;
}

QStringList plainLyricLines(const QString& raw)
{
    // Matches both the ASCII semicolon and the full-width one.
    static const QRegularExpression semicolons(QStringLiteral("[;；]"));
    QStringList out;
    for (const QString& line : stripBom(raw).split(lineBreaks())) {
        for (QString piece : line.split(semicolons)) {
            piece.remove(u'[');
            piece.remove(u']');
            piece = piece.trimmed();
            if (!piece.isEmpty()) {
                out.append(piece);
            }
        }
    }
    return out;
}

TunoraLyric lyricOf(const QString& text)
{
    TunoraLyric lyric;
    lyric.lines = parseLrc(text);
    if (lyric.lines.isEmpty()) {
        lyric.text = plainLyricLines(text).join(u'\n');
    }
    return lyric;
}

int TunoraLyric::activeIndex(qint64 positionMs) const
{
    // The first line that starts later than the position; the one before it is active.
    const auto after = std::upper_bound(lines.cbegin(), lines.cend(), positionMs,
        [](qint64 position, const LyricLine& line) { return position < line.timeMs; });
    // For lines at 1000, 2000 and 2000 ms, position 2000 gives 3 - 1 = 2 and position 500 gives 0
    // - 1 = -1. An empty list also gives -1.
    return int(after - lines.cbegin()) - 1;
}

QString TunoraLyric::lineAt(qint64 positionMs) const
{
    const int index = activeIndex(positionMs);
    return index < 0 ? QString() : lines.at(index).text;
}

QString TunoraLyric::fullText() const
{
    if (lines.isEmpty()) {
        return text;
    }
    QStringList texts;
    texts.reserve(lines.size());
    for (const LyricLine& line : lines) {
        texts.append(line.text);
    }
    return texts.join(u'\n');
}

TunoraLyricSource TunoraLyricSource::parse(const QString& raw)
{
    TunoraLyricSource source;
    source.value = raw.trimmed();
    const bool address = source.value.startsWith(QLatin1String("http://"))
        || source.value.startsWith(QLatin1String("https://"));
    // The value is already trimmed, so a line feed found here lies inside the text, which makes it
    // a lyric that merely begins with an address.
    source.isUrl = address && !source.value.contains(u'\n');
    return source;
}

} // namespace vt
