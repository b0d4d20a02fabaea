/*
 * Cleans the text in place instead of rejecting it, so a mixed paste keeps its other characters:
 * "a中1" becomes "a1" with the cursor at 2.
 */
#include "features/login/account_filter.h"

namespace vt {

QValidator::State AccountFilter::validate(QString& input, int& pos) const
{
    bool removed = false;
    QString stripped = strip(input, &removed);
    if (removed) {
        input = std::move(stripped);
        pos = int(input.size());
    }
    // Text that strips down to nothing is accepted too.
    return Acceptable;
}

QString AccountFilter::strip(const QString& text, bool* removed)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x4E00 || c.unicode() > 0x9FA5) {
            out += c;
        }
    }
    if (removed) {
        *removed = out.size() != text.size();
    }
    return out;
}

} // namespace vt
