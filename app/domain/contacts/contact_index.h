#pragma once

#include "data/model/contact.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vt {

// One section of the contact book: an index letter ("A" to "Z", or "#") and its contacts in
// the order they came.
struct ContactGroup {
    QString letter;
    QList<Contact> contacts;

    [[nodiscard]] QString toString() const;
};

// The rules behind the contact book's letter sections: plain functions without state.

// "A" to "Z" from the index, then the pinyin, then the display name, then the real name;
// "#" when none of them begins with a basic Latin letter (after full Unicode upper-casing).
[[nodiscard]] QString contactIndexLetter(const Contact& contact);
// Negative, zero or positive; "#" sorts after every letter.
[[nodiscard]] int compareIndexLetters(const QString& a, const QString& b);
// Sections in letter order; within one, the input order.
[[nodiscard]] QList<ContactGroup> groupByIndex(const QList<Contact>& contacts);

// The same sections as positions in the input, so that a long book copies no contact.
struct ContactIndexOrder {
    // Each section's letter, in letter order.
    QStringList letters;
    // Where each section begins in `positions`; the last one ends at its end.
    QList<qsizetype> starts;
    // Positions of the input's contacts, section by section, in input order within one.
    QList<qsizetype> positions;
};
[[nodiscard]] ContactIndexOrder orderByIndex(const QList<Contact>& contacts);
[[nodiscard]] QStringList indexBarLetters(const QList<ContactGroup>& sections);
// How many are friends (isGroup 0).
[[nodiscard]] int friendCount(const QList<Contact>& contacts);
// The contacts whose display name, real name, pinyin or account contains the trimmed,
// lower-cased keyword, in input order; a blank keyword returns the list itself.
[[nodiscard]] QList<Contact> searchContacts(const QList<Contact>& contacts, const QString& keyword);

} // namespace vt
