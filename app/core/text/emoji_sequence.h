#pragma once

#include <QStringView>

// Which code-point sequences are emoji: what an emoji token may expand to.
namespace vt::text {

// A pictographic code point (Unicode's Extended_Pictographic property).
[[nodiscard]] bool isPictographic(char32_t cp);

// True when `characters` is one emoji or emoji sequence: pictographs, regional indicators
// (flags), skin-tone modifiers and the joiners, variation selectors, tags and keycaps that
// build sequences of them. Line breaks, controls, bidirectional marks, letters and digits on
// their own are not emoji.
[[nodiscard]] bool isEmojiSequence(QStringView characters);

} // namespace vt::text
