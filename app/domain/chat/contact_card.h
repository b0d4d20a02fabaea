#pragma once

#include "domain/chat/conversation_rules.h"

#include <QJsonObject>
#include <QString>

namespace vt {

class Contact;

// A contact shared in a chat.
struct ContactCard {
    QString id;
    QString displayName;
    QString avatar;

    [[nodiscard]] static ContactCard fromContact(const Contact& contact);
    // {"avatar", "displayName", "id"}: the extends of a card message.
    [[nodiscard]] QJsonObject toExt() const;
    // "[<contact card label>] <name>".
    [[nodiscard]] QString content(const ConversationRules::Translate& t) const;
    // "ContactCard(<id>, <name>)".
    [[nodiscard]] QString toString() const;

    friend bool operator==(const ContactCard&, const ContactCard&) = default;
};

} // namespace vt
