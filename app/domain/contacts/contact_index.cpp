#include "domain/contacts/contact_index.h"

#include <QHash>

#include <algorithm>

namespace vt {

namespace {

const QString kOther = QStringLiteral("#");

// The first character of the upper-cased text when it is a basic Latin capital.
QString latinCapitalOf(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    // Upper-case the whole first grapheme's code point: "ß" becomes "SS", "ǆ" becomes "Ǆ".
    const qsizetype width = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    const QString upper = text.left(width).toUpper();
    if (!upper.isEmpty() && upper.at(0) >= u'A' && upper.at(0) <= u'Z') {
        return upper.left(1);
    }
    return {};
}

} // namespace

QString ContactGroup::toString() const
{
    return QStringLiteral("ContactGroup(") + letter + QStringLiteral(", ")
        + QString::number(contacts.size()) + u')';
}

QString contactIndexLetter(const Contact& contact)
{
    const QString index = contact.index().trimmed();
    if (index == kOther) {
        return kOther;
    }
    for (const QString& source : { index, contact.namePy().trimmed(),
             contact.displayName().trimmed(), contact.realname().trimmed() }) {
        if (const QString letter = latinCapitalOf(source); !letter.isEmpty()) {
            return letter;
        }
    }
    return kOther;
}

int compareIndexLetters(const QString& a, const QString& b)
{
    if (a == b) {
        return 0;
    }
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
    QList<ContactGroup> sections;
    QHash<QString, qsizetype> at;
    for (const Contact& contact : contacts) {
        const QString letter = contactIndexLetter(contact);
        auto it = at.constFind(letter);
        if (it == at.cend()) {
            it = at.insert(letter, sections.size());
            sections.append(ContactGroup { letter, {} });
        }
        sections[it.value()].contacts.append(contact);
    }
    std::stable_sort(
        sections.begin(), sections.end(), [](const ContactGroup& a, const ContactGroup& b) {
            return compareIndexLetters(a.letter, b.letter) < 0;
        });
    return sections;
}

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
