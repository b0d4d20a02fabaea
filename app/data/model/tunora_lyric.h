#pragma once

#include <QList>
#include <QString>

namespace vt {

// One timed line of a lyric: its start from the beginning of the track and its text
// (trimmed, never empty).
struct LyricLine {
    qint64 timeMs = 0;
    QString text;

    friend bool operator==(const LyricLine&, const LyricLine&) = default;
};

// A song's lyric: timed lines (LRC) or plain text, never both. The empty lyric has neither.
struct TunoraLyric {
    QList<LyricLine> lines; // ascending time
    QString text; // the plain lyric, lines joined with "\n"; empty when there are lines

    [[nodiscard]] bool isEmpty() const { return lines.isEmpty() && text.isEmpty(); }
    [[nodiscard]] bool isTimed() const { return !lines.isEmpty(); }
    // The last line that has started at `positionMs` (the last of equal times), -1 before the
    // first line and for a plain lyric.
    [[nodiscard]] int activeIndex(qint64 positionMs) const;
    // The active line's text, "" when none is active.
    [[nodiscard]] QString lineAt(qint64 positionMs) const;
    // Every line's text joined with "\n", or the plain text.
    [[nodiscard]] QString fullText() const;

    friend bool operator==(const TunoraLyric&, const TunoraLyric&) = default;
};

// What a song's lyric field holds: an address of a lyric file or the lyric itself.
struct TunoraLyricSource {
    bool isUrl = false;
    QString value; // trimmed

    // An address is a one-line "http://" or "https://" text (the scheme as written, lower
    // case); everything else is inline text.
    [[nodiscard]] static TunoraLyricSource parse(const QString& raw);

    friend bool operator==(const TunoraLyricSource&, const TunoraLyricSource&) = default;
};

// The text without a leading byte-order mark.
[[nodiscard]] QString stripBom(const QString& text);
// The timed lines of an LRC text, sorted by time; empty when it has none.
[[nodiscard]] QList<LyricLine> parseLrc(const QString& text);
// The non-empty pieces of a plain lyric, split at line ends and semicolons, brackets removed.
[[nodiscard]] QStringList plainLyricLines(const QString& text);
// Timed lines when the text has any, else its plain lines, else the empty lyric.
[[nodiscard]] TunoraLyric lyricOf(const QString& text);

} // namespace vt
