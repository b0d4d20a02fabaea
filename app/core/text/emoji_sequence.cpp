/*
 * Decides whether a text consists of emoji by classifying its code points one at a time.
 * Pictographs are looked up in a sorted range table, while flags, skin tones, joining parts and
 * keycap bases have small tests of their own. A text passes when no code point is foreign to emoji
 * and at least one can stand as a base.
 */
#include "core/text/emoji_sequence.h"

#include <QList>

#include <algorithm>
#include <array>

namespace vt::text {

namespace {

struct Range {
    char32_t first;
    char32_t last;
};

// Extended_Pictographic of Unicode 15 (emoji-data.txt). A test checks it against ICU.
constexpr std::array<Range, 78> kPictographic { {
    { 0xA9, 0xA9 },
    { 0xAE, 0xAE },
    { 0x203C, 0x203C },
    { 0x2049, 0x2049 },
    { 0x2122, 0x2122 },
    { 0x2139, 0x2139 },
    { 0x2194, 0x2199 },
    { 0x21A9, 0x21AA },
    { 0x231A, 0x231B },
    { 0x2328, 0x2328 },
    { 0x2388, 0x2388 },
    { 0x23CF, 0x23CF },
    { 0x23E9, 0x23F3 },
    { 0x23F8, 0x23FA },
    { 0x24C2, 0x24C2 },
    { 0x25AA, 0x25AB },
    { 0x25B6, 0x25B6 },
    { 0x25C0, 0x25C0 },
    { 0x25FB, 0x25FE },
    { 0x2600, 0x2605 },
    { 0x2607, 0x2612 },
    { 0x2614, 0x2685 },
    { 0x2690, 0x2705 },
    { 0x2708, 0x2712 },
    { 0x2714, 0x2714 },
    { 0x2716, 0x2716 },
    { 0x271D, 0x271D },
    { 0x2721, 0x2721 },
    { 0x2728, 0x2728 },
    { 0x2733, 0x2734 },
    { 0x2744, 0x2744 },
    { 0x2747, 0x2747 },
    { 0x274C, 0x274C },
    { 0x274E, 0x274E },
    { 0x2753, 0x2755 },
    { 0x2757, 0x2757 },
    { 0x2763, 0x2767 },
    { 0x2795, 0x2797 },
    { 0x27A1, 0x27A1 },
    { 0x27B0, 0x27B0 },
    { 0x27BF, 0x27BF },
    { 0x2934, 0x2935 },
    { 0x2B05, 0x2B07 },
    { 0x2B1B, 0x2B1C },
    { 0x2B50, 0x2B50 },
    { 0x2B55, 0x2B55 },
    { 0x3030, 0x3030 },
    { 0x303D, 0x303D },
    { 0x3297, 0x3297 },
    { 0x3299, 0x3299 },
    { 0x1F000, 0x1F0FF },
    { 0x1F10D, 0x1F10F },
    { 0x1F12F, 0x1F12F },
    { 0x1F16C, 0x1F171 },
    { 0x1F17E, 0x1F17F },
    { 0x1F18E, 0x1F18E },
    { 0x1F191, 0x1F19A },
    { 0x1F1AD, 0x1F1E5 },
    { 0x1F201, 0x1F20F },
    { 0x1F21A, 0x1F21A },
    { 0x1F22F, 0x1F22F },
    { 0x1F232, 0x1F23A },
    { 0x1F23C, 0x1F23F },
    { 0x1F249, 0x1F3FA },
    { 0x1F400, 0x1F53D },
    { 0x1F546, 0x1F64F },
    { 0x1F680, 0x1F6FF },
    { 0x1F774, 0x1F77F },
    { 0x1F7D5, 0x1F7FF },
    { 0x1F80C, 0x1F80F },
    { 0x1F848, 0x1F84F },
    { 0x1F85A, 0x1F85F },
    { 0x1F888, 0x1F88F },
    { 0x1F8AE, 0x1F8FF },
    { 0x1F90C, 0x1F93A },
    { 0x1F93C, 0x1F945 },
    { 0x1F947, 0x1FAFF },
    { 0x1FC00, 0x1FFFD },
} };

constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kKeycap = 0x20E3;

// The table stops at 0x1F1E5 and resumes at 0x1F201, so flag letters need this test.
bool isRegionalIndicator(char32_t cp)
{
    return cp >= 0x1F1E6 && cp <= 0x1F1FF;
}

// Also outside the table, which has a gap between 0x1F3FA and 0x1F400.
bool isSkinTone(char32_t cp)
{
    return cp >= 0x1F3FB && cp <= 0x1F3FF;
}

// Parts that only build a sequence around a base.
bool isJoiningPart(char32_t cp)
{
    return cp == kZeroWidthJoiner || cp == 0xFE0E || cp == 0xFE0F || cp == kKeycap
        || (cp >= 0xE0020 && cp <= 0xE007F); // tags of subdivision flags
}

bool isKeycapBase(char32_t cp)
{
    return (cp >= u'0' && cp <= u'9') || cp == u'#' || cp == u'*';
}

} // namespace

bool isPictographic(char32_t cp)
{
    // The binary search needs the ranges sorted and not overlapping. It finds the first range
    // starting after cp, so only the one before it can hold cp: 0x2195 lands on 0x2194 to 0x2199
    // and matches, 0x219A lands there too but exceeds its end.
    const auto it = std::upper_bound(kPictographic.begin(), kPictographic.end(), cp,
        [](char32_t value, const Range& r) { return value < r.first; });
    return it != kPictographic.begin() && cp <= std::prev(it)->last;
}

bool isEmojiSequence(QStringView characters)
{
    // Whole code points are needed, since most of the table lies above 0xFFFF, where UTF-16 uses
    // two units.
    const QList<uint> cps = characters.toUcs4();
    // Looked up ahead of the loop because a digit comes before the keycap mark that permits it.
    const bool keycap = cps.contains(kKeycap);
    bool hasBase = false;
    for (const uint value : cps) {
        const auto cp = char32_t(value);
        if (isPictographic(cp) || isRegionalIndicator(cp) || isSkinTone(cp)) {
            // Must be tested before isJoiningPart, which accepts the keycap as well but would
            // leave hasBase unset. So "1", 0xFE0F, 0x20E3 passes, while "1" alone fails.
            hasBase = true;
        } else if (cp == kKeycap) {
            hasBase = true;
        } else if (isKeycapBase(cp)) {
            if (!keycap) {
                return false;
            }
        } else if (!isJoiningPart(cp)) {
            return false;
        }
    }
    // False for empty text and for joiners or variation selectors with nothing to join.
    return hasBase;
}

} // namespace vt::text
