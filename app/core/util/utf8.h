#pragma once

#include <QChar>

namespace vt::utf8 {

// Writes the UTF-8 of the non-ASCII unit `u` just read, taking the low half of a pair from
// `src` when `u` is its high half. False for a lone half of a pair, which has no UTF-8 form:
// each caller writes that its own way.
inline bool putNonAscii(char*& out, char16_t u, const char16_t*& src, const char16_t* end)
{
    if (u < 0x800) {
        *out++ = char(0xc0 | (u >> 6));
        *out++ = char(0x80 | (u & 0x3f));
    } else if (!QChar::isSurrogate(u)) {
        *out++ = char(0xe0 | (u >> 12));
        *out++ = char(0x80 | ((u >> 6) & 0x3f));
        *out++ = char(0x80 | (u & 0x3f));
    } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
        const char32_t c = QChar::surrogateToUcs4(u, *src++);
        *out++ = char(0xf0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3f));
        *out++ = char(0x80 | ((c >> 6) & 0x3f));
        *out++ = char(0x80 | (c & 0x3f));
    } else {
        return false;
    }
    return true;
}

} // namespace vt::utf8
