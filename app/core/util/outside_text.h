#pragma once

#include <QString>
#include <QStringView>

// The one rule for names and titles that come from outside (servers, peers, files) before
// they are shown or written: no direction overrides or invisible characters that could make
// one text look like another, one line, a bounded length.
namespace vt::outside {

// Names and titles are cut after this many characters (whole characters, emoji sequences
// included) with "…"; the screen elides them further to its width.
inline constexpr qsizetype kNameLength = 64;

// Direction controls (embeddings, overrides, isolates, marks) and the other invisible format
// characters (zero-width space, soft hyphen, word joiner, byte-order mark, …). The two
// joiners that scripts and emoji sequences need (U+200C, U+200D) and emoji tag characters
// are not counted.
[[nodiscard]] bool isHiddenControl(char32_t c);

// The text without its hidden controls: for file names, which keep everything else.
[[nodiscard]] QString withoutHiddenControls(QStringView text);

// Outside text on one line: every run of white space and line breaks becomes one blank, other
// control characters and the hidden controls are removed, both ends trimmed.
[[nodiscard]] QString oneLine(QStringView text);

// A name or title as it is shown: oneLine, then cut after `maxLength` characters with "…".
// However long the input, only what the cut needs is read.
[[nodiscard]] QString shownName(QStringView text, qsizetype maxLength = kNameLength);

} // namespace vt::outside
