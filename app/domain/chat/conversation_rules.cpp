/*
 * Holds the shared rules for listing conversations: order, badge totals, preview text and shown
 * name. Sorting and incoming messages are passed straight to the data layer's functions, so views
 * and stored rows follow the same logic. Texts come from the translation function the caller hands
 * in.
 */
#include "domain/chat/conversation_rules.h"

namespace vt {

QString Totals::toString() const
{
    return QStringLiteral("Totals(unread: ") + QString::number(unread) + QStringLiteral(", at: ")
        + QString::number(at) + QStringLiteral(", ids: ") + QString::number(ids.size()) + u')';
}

QList<Conversation> ConversationRules::sorted(QList<Conversation> list)
{
    return sortByLastMessage(std::move(list));
}

QList<Conversation> ConversationRules::topFirst(QList<Conversation> list)
{
    return pinnedFirst(std::move(list));
}

Totals ConversationRules::totals(const QList<Conversation>& list)
{
    Totals t;
    for (const Conversation& c : list) {
        // The three figures have different conditions. A conversation with isNotice other than 1,
        // 5 unread and isAt 2 adds 2 to at, but nothing to unread or ids. A notified one with 3
        // unread and an empty last content is listed in ids without adding to unread.
        const bool notified = c.isNotice() == 1;
        if (notified && !c.lastContent().isEmpty()) {
            t.unread += c.unread();
        }
        if (c.isAt() > 0) {
            t.at += c.isAt();
        }
        if (notified && (c.unread() > 0 || c.isAt() > 0)) {
            t.ids << c.id();
        }
    }
    return t;
}

ConversationApplyResult ConversationRules::applyIncoming(
    const std::optional<Conversation>& conversation, const Message& message, const QString& me,
    const std::optional<Contact>& group)
{
    return applyIncomingToConversation(conversation, message, me, group);
}

QString ConversationRules::preview(
    const Translate& t, const QString& type, std::optional<bool> callVideo)
{
    QString key;
    if (type == u"image") {
        key = QStringLiteral("common.image");
    } else if (type == u"emoji") {
        key = QStringLiteral("common.diyEmoji");
    } else if (type == u"voice") {
        key = QStringLiteral("common.voice");
    } else if (type == u"video") {
        key = QStringLiteral("common.video");
    } else if (type == u"file") {
        key = QStringLiteral("common.file");
    } else if (type == u"location") {
        key = QStringLiteral("common.location");
    } else if (type == u"contact") {
        key = QStringLiteral("common.idcard");
    } else if (type == u"tunora") {
        key = QStringLiteral("common.music");
    } else if (type == u"news") {
        key = QStringLiteral("common.news");
    } else if (type == u"webrtc") {
        // An unset callVideo means the kind of call is not known and gives the general call label.
        key = !callVideo ? QStringLiteral("common.webrtc")
            : *callVideo ? QStringLiteral("common.videoCalling")
                         : QStringLiteral("common.voiceCalling");
    } else {
        key = QStringLiteral("common.nonsupportMsg");
    }
    return u'[' + t(key) + u']';
}

QString ConversationRules::previewOf(const Conversation& c, const Translate& t)
{
    const QString& type = c.lastType();
    // These types show their stored content, so the location and contact labels in preview serve
    // only direct callers. The others get a bracketed label, and a "webrtc" row gets the general
    // one because callVideo is not passed.
    if (type == u"text" || type == u"event" || type == u"location" || type == u"contact") {
        return c.lastContent();
    }
    return preview(t, type);
}

QString ConversationRules::displayNameOf(const Conversation& c, const Translate& t)
{
    // The special conversations are tested first, so their translated names win over any stored
    // display name. For the rest the id stands in when the name is empty.
    if (c.id() == u"system" || c.isGroup() == 2) {
        return t(QStringLiteral("user.systemNotice"));
    }
    if (c.id() == u"-1") {
        return t(QStringLiteral("user.myFavorites"));
    }
    return c.displayName().isEmpty() ? c.id() : c.displayName();
}

} // namespace vt
