/*
 * Sorts contacts into the letter sections of the contact book. Each contact is reduced to a slot
 * from 0 to 26, and slotLetter turns a slot back into its letter. The sections come from
 * orderByIndex as positions into the input, and groupByIndex copies the contacts out along those
 * positions. Counting friends and searching by keyword work directly on the list and need no
 * slots.
 */
#include "domain/contacts/contact_index.h"

#include <algorithm>
#include <array>

namespace vt {

namespace {

const QString kOther = QStringLiteral("#");
// The slot of "#", after the 26 letters.
constexpr int kOtherSlot = 26;

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. The slot must lie between 0 and 26, as the lookup has no bounds check.
const QString& slotLetter(int slot)
{
    static const std::array<QString, 27> letters = [] {
        std::array<QString, 27> made;
        for (int i = 0; i < 26; ++i) {
            made[std::size_t(i)] = QString(QChar(u'A' + i));
        }
        made[kOtherSlot] = kOther;
        return made;
    }();
    return letters[std::size_t(slot)];
}

// The letter slot (0 for "A" to 25 for "Z") of the text's first character after leading
// blanks, upper-cased over its whole code point ("ß" is "SS", "ǆ" is "Ǆ"); -1 when that is no
// basic Latin capital. Most names start with an ASCII character, which needs no new string.
int latinSlotOf(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    if (i == text.size()) {
        return -1;
    }
    const char16_t c = text.at(i).unicode();
    if (c >= u'A' && c <= u'Z') {
        return c - u'A';
    }
    if (c >= u'a' && c <= u'z') {
        return c - u'a';
    }
    // The remaining ASCII characters, such as digits and punctuation, have no upper case that is a
    // letter.
    if (c < 0x80) {
        return -1;
    }
    // A surrogate pair is taken as two units so that toUpper sees the whole code point; a high
    // surrogate at the very end is taken alone.
    const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
    const QString upper = text.mid(i, width).toUpper();
    // Only the first unit counts: "ß" becomes "SS" and gives slot 18, while "é" becomes "É" and
    // gives -1.
    if (!upper.isEmpty() && upper.at(0) >= u'A' && upper.at(0) <= u'Z') {
        return upper.at(0).unicode() - u'A';
    }
    return -1;
}

// The index is "#" once trimmed.
bool isOtherMark(const QString& index)
{
    const QStringView trimmed = QStringView(index).trimmed();
    return trimmed == kOther;
}

int indexSlot(const Contact& contact)
{
    // An explicit "#" wins over the names: index "#" with display name "Anna" still gives slot 26.
    if (isOtherMark(contact.index())) {
        return kOtherSlot;
    }
    // The first source that begins with a letter decides. An empty index with pinyin "zhang" gives
    // slot 25; an index of "1" is passed over in the same way.
    for (const QString* source :
        { &contact.index(), &contact.namePy(), &contact.displayName(), &contact.realname() }) {
        if (const int slot = latinSlotOf(*source); slot >= 0) {
            return slot;
        }
    }
    return kOtherSlot;
}

} // namespace

QString ContactGroup::toString() const
{
    return QStringLiteral("ContactGroup(") + letter + QStringLiteral(", ")
        + QString::number(contacts.size()) + u')';
}

QString contactIndexLetter(const Contact& contact)
{
    return slotLetter(indexSlot(contact));
}

int compareIndexLetters(const QString& a, const QString& b)
{
    if (a == b) {
        return 0;
    }
    // Handled apart because the character "#" has a lower code than "A" and would otherwise sort
    // first.
    if (a == kOther) {
        return 1;
    }
    if (b == kOther) {
        return -1;
    }
    return a < b ? -1 : 1;
}

QList<ContactGroup> groupByIndex(const QList<Contact>& contacts)
{
    const ContactIndexOrder order = orderByIndex(contacts);
    QList<ContactGroup> sections;
    sections.reserve(order.letters.size());
    // A section ends where the next one starts, and the last ends with the positions. Starts 0, 1,
    // 3 over four positions give sections of 1, 2 and 1 contacts.
    for (qsizetype s = 0; s < order.letters.size(); ++s) {
        const qsizetype end
            = s + 1 < order.starts.size() ? order.starts.at(s + 1) : order.positions.size();
        ContactGroup section { order.letters.at(s), {} };
        section.contacts.reserve(end - order.starts.at(s));
        for (qsizetype k = order.starts.at(s); k < end; ++k) {
            section.contacts.append(contacts.at(order.positions.at(k)));
        }
        sections.append(std::move(section));
    }
    return sections;
}

ContactIndexOrder orderByIndex(const QList<Contact>& contacts)
{
    // A counting sort over the 27 slots keeps the input order within each letter.
    QList<qint8> slotOf;
    // Slots are kept from the first pass so that the second needn't work them out again; 0 to 26
    // fits a qint8.
    slotOf.reserve(contacts.size());
    std::array<qsizetype, kOtherSlot + 1> counts {};
    for (const Contact& contact : contacts) {
        const int slot = indexSlot(contact);
        slotOf.append(qint8(slot));
        ++counts[std::size_t(slot)];
    }
    ContactIndexOrder order;
    std::array<qsizetype, kOtherSlot + 1> next {};
    qsizetype at = 0;
    // Running totals turn the counts into each slot's first position. Empty slots get neither a
    // letter nor a start, which keeps the two lists parallel.
    for (int slot = 0; slot <= kOtherSlot; ++slot) {
        next[std::size_t(slot)] = at;
        if (counts[std::size_t(slot)] > 0) {
            order.letters.append(slotLetter(slot));
            order.starts.append(at);
        }
        at += counts[std::size_t(slot)];
    }
    order.positions.resize(contacts.size());
    // Slots 1, 26, 1, 0 give letters A, B, # with starts 0, 1, 3. Slot 1 then writes at 1 and 2,
    // so the positions come out as 3, 0, 2, 1. Walking the input forwards is what keeps its order
    // within a letter.
    for (qsizetype i = 0; i < contacts.size(); ++i) {
        order.positions[next[std::size_t(slotOf.at(i))]++] = i;
    }
    return order;
}

// Follows the sections given, so letters without contacts don't appear when these come from
// groupByIndex.
QStringList indexBarLetters(const QList<ContactGroup>& sections)
{
    QStringList letters;
    letters.reserve(sections.size());
    for (const ContactGroup& section : sections) {
        letters.append(section.letter);
    }
    return letters;
}

int friendCount(const QList<Contact>& contacts)
{
    return int(std::count_if(
        contacts.cbegin(), contacts.cend(), [](const Contact& c) { return c.isGroup() == 0; }));
}

QList<Contact> searchContacts(const QList<Contact>& contacts, const QString& keyword)
{
    const QString needle = keyword.trimmed().toLower();
    if (needle.isEmpty()) {
        return contacts;
    }
    QList<Contact> found;
    for (const Contact& c : contacts) {
        // One matching field is enough, and the break keeps a contact that matches in several
        // fields from being added twice.
        for (const QString* field :
            { &c.displayName(), &c.realname(), &c.namePy(), &c.account() }) {
            if (field->toLower().contains(needle)) {
                found.append(c);
                break;
            }
        }
    }
    return found;
}

} // namespace vt
