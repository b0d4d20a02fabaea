/*
 * Turns a contact into the small card a chat message carries, then renders that card as the
 * message's JSON fields, its visible text or a debug string. The card copies id, name and avatar,
 * so it needs nothing from the Contact afterwards.
 */
#include "domain/chat/contact_card.h"

#include "data/model/contact.h"

namespace vt {

ContactCard ContactCard::fromContact(const Contact& contact)
{
    return ContactCard { contact.id(), contact.displayName(), contact.avatar() };
}

QJsonObject ContactCard::toExt() const
{
    return QJsonObject {
        { QStringLiteral("avatar"), avatar },
        { QStringLiteral("displayName"), displayName },
        { QStringLiteral("id"), id },
    };
}

QString ContactCard::content(const ConversationRules::Translate& t) const
{
    return u'[' + t(QStringLiteral("chat.userIDcard")) + QStringLiteral("] ") + displayName;
}

QString ContactCard::toString() const
{
    return QStringLiteral("ContactCard(") + id + QStringLiteral(", ") + displayName + u')';
}

} // namespace vt
