// The JSON that the client reads of the demo state, as one viewer sees it.
#include "demo_store.h"

namespace vt::test {
namespace {

// Tells group conversation ids from user ids. The check matters because groupNumber also accepts a
// bare "3", so a numeric user id could otherwise be taken for a group.
const QString groupPrefix = QStringLiteral("group-");

// Gives the heading a contact is filed under: "zoe" gives "Z", "7up" gives "#". An empty name
// yields a null QChar, which lies below 'A' and so also ends as "#".
QString indexLetter(const QString& namePy)
{
    const QChar first = namePy.isEmpty() ? QChar() : namePy.at(0).toUpper();
    return first >= u'A' && first <= u'Z' ? QString(first) : QStringLiteral("#");
}

} // namespace

// The full profile, with mobile and email; password and tokens stay out of it. Here displayName is
// the plain realname, while userBlockJson asks displayName() for it.
QJsonObject DemoStore::userInfoJson(const DemoUser& u) const
{
    return QJsonObject {
        { QStringLiteral("user_id"), u.id },
        { QStringLiteral("id"), u.id },
        { QStringLiteral("account"), u.account },
        { QStringLiteral("displayName"), u.realname },
        { QStringLiteral("realname"), u.realname },
        { QStringLiteral("avatar"), u.avatar },
        { QStringLiteral("mobile"), u.mobile },
        { QStringLiteral("email"), u.email },
        { QStringLiteral("sex"), u.sex },
        { QStringLiteral("motto"), u.motto },
        { QStringLiteral("role"), 0 },
        { QStringLiteral("is_auth"), u.isAuth },
        { QStringLiteral("name_py"), u.namePy },
        { QStringLiteral("qrUrl"), m_base + QStringLiteral("/scan/user/") + u.id },
    };
}

// The short form of a user that messages and member rows embed. An id without a user still gives
// an object with all its keys, the profile texts being empty, so a reader need not test for
// missing ones.
QJsonObject DemoStore::userBlockJson(const QString& userId) const
{
    const DemoUser* u = user(userId);
    return QJsonObject {
        { QStringLiteral("id"), userId },
        { QStringLiteral("user_id"), userId },
        { QStringLiteral("displayName"), displayName(userId) },
        { QStringLiteral("realname"), u ? u->realname : QString() },
        { QStringLiteral("avatar"), u ? u->avatar : QString() },
        { QStringLiteral("account"), u ? u->account : QString() },
        { QStringLiteral("name_py"), u ? u->namePy : QString() },
    };
}

// Seeded media name the backend's own address as "{base}", known only once it listens.
QString DemoStore::withBase(const QString& text) const
{
    // The copy is needed because replace() edits in place and the argument is const.
    return text.contains(u"{base}") ? QString(text).replace(QStringLiteral("{base}"), m_base)
                                    : text;
}

// Only string values at the top level are rewritten; numbers, nested objects and arrays go out as
// they are stored.
QJsonObject DemoStore::withBase(const QJsonObject& ext) const
{
    // Works on a copy, so the stored message keeps its marker and follows a later setBaseUrl.
    QJsonObject out = ext;
    for (auto it = out.begin(); it != out.end(); ++it) {
        if (it->isString()) {
            *it = withBase(it->toString());
        }
    }
    return out;
}

// Builds the same message differently per viewer: the read flag depends on who asks. An undone
// message keeps its row and is_undo = 1 but loses its content, and an empty ext goes out as null,
// not as {}.
QJsonObject DemoStore::messageJson(const DemoMessage& m, const QString& viewer) const
{
    bool read = false;
    // For the sender, read means that somebody else has read it: readBy {A} gives A a 0, {A, B}
    // gives A a 1, and in a group one other reader is enough. For anybody else it means that this
    // viewer has read it.
    if (m.from == viewer) {
        for (const QString& reader : m.readBy) {
            read = read || reader != viewer;
        }
    } else {
        read = m.readBy.contains(viewer);
    }
    QJsonObject json {
        { QStringLiteral("id"), m.serverId },
        { QStringLiteral("msg_id"), m.msgId },
        { QStringLiteral("fromUser"), userBlockJson(m.from) },
        { QStringLiteral("from_user"), m.from },
        { QStringLiteral("toContactId"), m.to },
        { QStringLiteral("toUser"), m.from },
        { QStringLiteral("type"), m.type },
        { QStringLiteral("content"), m.undone ? QString() : withBase(m.content) },
        { QStringLiteral("sendTime"), m.sendTime },
        { QStringLiteral("at"), QJsonArray::fromStringList(m.at) },
        { QStringLiteral("extends"), m.ext.isEmpty() ? QJsonValue() : QJsonValue(withBase(m.ext)) },
        { QStringLiteral("is_group"), m.isGroup ? 1 : 0 },
        { QStringLiteral("is_undo"), m.undone ? 1 : 0 },
        { QStringLiteral("is_read"), read ? 1 : 0 },
        { QStringLiteral("status"), QStringLiteral("sent") },
        { QStringLiteral("file_id"), m.fileId },
        { QStringLiteral("fileName"), m.fileName },
        { QStringLiteral("fileSize"), m.fileSize },
    };
    // The key is left out when there is no pid, instead of being sent empty.
    if (!m.pid.isEmpty()) {
        json.insert(QStringLiteral("pid"), m.pid);
    }
    if (m.isGroup) {
        // The server stamps the sender's rank in the group on each message it hands out,
        // over whatever the sending client put there.
        QJsonObject ext = json.value(u"extends").toObject();
        // Removed before the lookup, so a role sent by the client cannot survive when the sender
        // is a plain member, has left the group, or the group is gone.
        ext.remove(QStringLiteral("role"));
        const auto group = m_groups.constFind(groupNumber(m.to));
        const DemoMember* sender = group != m_groups.constEnd() ? group->member(m.from) : nullptr;
        // Only owner (1) and manager (2) are stamped; a plain member's message has no role key.
        if (sender && sender->role < 3) {
            ext.insert(QStringLiteral("role"), sender->role);
        }
        // Removing the role may have emptied the object, so the null rule is applied again:
        // {"role": 1} from a plain member becomes null.
        json.insert(QStringLiteral("extends"), ext.isEmpty() ? QJsonValue() : QJsonValue(ext));
    }
    return json;
}

// Counts over the viewer's history on each call. The conditions must stay equal to those in
// summarise, or this number and the conversation row's "unread" drift apart.
int DemoStore::unreadCount(const QString& viewer, const QString& conversationId) const
{
    int count = 0;
    for (const DemoMessage* m : history(viewer, conversationId)) {
        count += (m->from != viewer && !m->undone && !m->readBy.contains(viewer)) ? 1 : 0;
    }
    return count;
}

int DemoStore::atCount(const QString& viewer, const QString& conversationId) const
{
    // value() yields a default state when the viewer or the conversation has none, so the mark is
    // 0 and no entry is created by reading.
    const qint64 cleared = m_conversations.value(viewer).value(conversationId).atClearedUpTo;
    int count = 0;
    for (const DemoMessage* m : history(viewer, conversationId)) {
        // The entry "0" in the at list stands for everybody.
        const bool mentions = m->at.contains(viewer) || m->at.contains(QStringLiteral("0"));
        // The mark itself counts as cleared: with cleared = 5, message 5 is skipped and message 6
        // counts.
        count += (mentions && m->from != viewer && !m->undone && !m->readBy.contains(viewer)
                     && m->serverId > cleared)
            ? 1
            : 0;
    }
    return count;
}

QJsonObject DemoStore::contactInfoJson(const QString& viewer, const QString& conversationId) const
{
    // Both conditions are needed: the number may match a group although the id is a user's, and a
    // prefixed id may name a group that no longer exists. Either case falls through to the friend
    // form.
    if (const auto it = m_groups.constFind(groupNumber(conversationId));
        conversationId.startsWith(groupPrefix) && it != m_groups.constEnd()) {
        return groupContactJson(*it, viewer);
    }
    return friendContactJson(viewer, conversationId);
}

QJsonObject DemoStore::friendContactJson(const QString& viewer, const QString& peer) const
{
    const DemoUser* u = user(peer);
    // friendship() has only a non-const form; the cast is sound as long as the result is just read
    // here.
    const DemoFriendship* side = const_cast<DemoStore*>(this)->friendship(viewer, peer);
    // The nickname comes from the viewer's side of the friendship, so two friends can see each
    // other under names of their own choosing.
    const QString name = side && !side->nickname.isEmpty() ? side->nickname : displayName(peer);
    QJsonObject json {
        { QStringLiteral("id"), peer },
        { QStringLiteral("user_id"), peer },
        { QStringLiteral("displayName"), name },
        { QStringLiteral("realname"), u ? u->realname : QString() },
        { QStringLiteral("avatar"), u ? u->avatar : QString() },
        { QStringLiteral("is_group"), 0 },
        { QStringLiteral("index"), indexLetter(u ? u->namePy : QString()) },
        { QStringLiteral("name_py"), u ? u->namePy : QString() },
        { QStringLiteral("account"), u ? u->account : QString() },
        { QStringLiteral("is_online"), isOnline(peer) ? 1 : 0 },
    };
    // Peers who are not friends still get a contact object, but without friend_id.
    if (side) {
        json.insert(QStringLiteral("friend_id"), side->id);
    }
    return json;
}

// Role 0 marks a viewer who is not a member, as real ranks run from 1 to 3. The group stores no
// sortable name, so it is derived from the name on each call.
QJsonObject DemoStore::groupContactJson(const DemoGroup& g, const QString& viewer) const
{
    const DemoMember* me = g.member(viewer);
    const QString namePy = demoNamePy(g.name);
    return QJsonObject {
        { QStringLiteral("id"), g.conversationId() },
        { QStringLiteral("group_id"), g.conversationId() },
        { QStringLiteral("displayName"), g.name },
        { QStringLiteral("name"), g.name },
        { QStringLiteral("avatar"), g.avatar },
        { QStringLiteral("is_group"), 1 },
        { QStringLiteral("index"), indexLetter(namePy) },
        { QStringLiteral("name_py"), namePy },
        { QStringLiteral("role"), me ? me->role : 0 },
        { QStringLiteral("owner_id"), g.ownerId() },
        { QStringLiteral("setting"), g.setting },
        { QStringLiteral("notice"), g.notice },
        { QStringLiteral("groupUserCount"), int(g.members.size()) },
    };
}

// Also answers for viewers outside the group, who get isJoin = false. The qrUrl ends in the bare
// group number, not in the conversation id.
QJsonObject DemoStore::groupInfoJson(const DemoGroup& g, const QString& viewer) const
{
    return QJsonObject {
        { QStringLiteral("id"), g.conversationId() },
        { QStringLiteral("group_id"), g.conversationId() },
        { QStringLiteral("name"), g.name },
        { QStringLiteral("displayName"), g.name },
        { QStringLiteral("avatar"), g.avatar },
        { QStringLiteral("groupUserCount"), int(g.members.size()) },
        { QStringLiteral("isJoin"), g.member(viewer) != nullptr },
        { QStringLiteral("setting"), g.setting },
        { QStringLiteral("notice"), g.notice },
        { QStringLiteral("owner_id"), g.ownerId() },
        { QStringLiteral("qrUrl"),
            m_base + QStringLiteral("/scan/group/") + QString::number(g.id) },
        { QStringLiteral("qrExpire"), QString() },
    };
}

QJsonObject DemoStore::memberJson(const DemoMember& m) const
{
    return QJsonObject {
        { QStringLiteral("user_id"), m.userId },
        { QStringLiteral("role"), m.role },
        { QStringLiteral("no_speak_time"), m.noSpeakTime },
        { QStringLiteral("no_speak_day"), m.noSpeakDay },
        { QStringLiteral("userInfo"), userBlockJson(m.userId) },
    };
}

// Must be called oldest message first, since each call overwrites last. Callers filter out what
// the viewer may not see beforehand.
void DemoStore::summarise(const QString& viewer, qint64 atClearedUpTo, const DemoMessage& m,
    DemoConversationSummary& summary) const
{
    // Set before the early return, because own, read and undone messages count as the newest one
    // too, though never as unread.
    summary.last = &m;
    if (m.from == viewer || m.undone || m.readBy.contains(viewer)) {
        return;
    }
    ++summary.unread;
    if ((m.at.contains(viewer) || m.at.contains(QStringLiteral("0")))
        && m.serverId > atClearedUpTo) {
        ++summary.at;
    }
}

// Serves a single conversation through history(); conversationListJson does the same for all
// listed ones without walking the messages once per conversation.
QJsonObject DemoStore::conversationJson(const QString& viewer, const QString& conversationId) const
{
    const qint64 cleared = m_conversations.value(viewer).value(conversationId).atClearedUpTo;
    DemoConversationSummary summary;
    for (const DemoMessage* m : history(viewer, conversationId)) {
        summarise(viewer, cleared, *m, summary);
    }
    return conversationJson(viewer, conversationId, summary);
}

QList<QJsonObject> DemoStore::conversationListJson(const QString& viewer) const
{
    const QHash<QString, DemoConversationState> states = m_conversations.value(viewer);
    QHash<QString, DemoConversationSummary> summaries;
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (it->listed) {
            // An empty summary per listed conversation keeps those without messages in the result,
            // and makes the lookup below drop messages of unlisted ones.
            summaries.insert(it.key(), {});
        }
    }
    for (const DemoMessage& m : m_messages) {
        // Passes over direct messages between two other people before an id is derived from the
        // viewer's side. Group messages go on to the checks below.
        if (!m.isGroup && m.from != viewer && m.to != viewer) {
            continue;
        }
        const auto found = summaries.find(m.conversationFor(viewer));
        // This filter has to admit the same messages as history(), or a row here would differ from
        // the one conversationJson gives.
        if (found == summaries.end() || !canSee(viewer, m) || m.deletedFor.contains(viewer)) {
            continue;
        }
        // Relies on m_messages being stored oldest first, as summarise needs.
        summarise(viewer, states.value(found.key()).atClearedUpTo, m, *found);
    }
    QList<QJsonObject> rows;
    rows.reserve(summaries.size());
    // QHash has no defined order, so the rows come unsorted.
    for (auto it = summaries.cbegin(); it != summaries.cend(); ++it) {
        const QString& id = it.key();
        // A direct conversation needs an existing user. For a group this is replaced by whether
        // the viewer is still a member, so a listed group that the viewer has left gives no row.
        bool mayOpen = m_users.contains(id);
        if (id.startsWith(groupPrefix)) {
            const auto group = m_groups.constFind(groupNumber(id));
            mayOpen = group != m_groups.constEnd() && group->member(viewer);
        }
        if (mayOpen) {
            rows.append(conversationJson(viewer, id, *it));
        }
    }
    return rows;
}

// Starts from the contact object and adds the message summary and the viewer's own settings. With
// no messages the content is empty, the time 0 and the type "text".
QJsonObject DemoStore::conversationJson(const QString& viewer, const QString& conversationId,
    const DemoConversationSummary& summary) const
{
    const DemoConversationState state
        = m_conversations.value(viewer).value(conversationId, DemoConversationState {});
    const DemoMessage* last = summary.last;
    QJsonObject json = contactInfoJson(viewer, conversationId);
    json.insert(QStringLiteral("lastContent"), last && !last->undone ? last->content : QString());
    json.insert(QStringLiteral("lastSendTime"), last ? last->sendTime : 0);
    json.insert(QStringLiteral("type"), last ? last->type : QStringLiteral("text"));
    json.insert(QStringLiteral("unread"), summary.unread);
    json.insert(QStringLiteral("is_at"), summary.at);
    json.insert(QStringLiteral("is_top"), state.isTop);
    json.insert(QStringLiteral("is_notice"), state.isNotice);
    json.insert(QStringLiteral("dep_id"), 0);
    // Group contacts already carry the viewer's rank; only the friend form lacks the key and gets
    // 0.
    if (!json.contains(u"role")) {
        json.insert(QStringLiteral("role"), 0);
    }
    // Group contacts come without is_online, so this gives them a 0; only direct conversations can
    // show 1.
    json.insert(QStringLiteral("is_online"),
        json.value(u"is_group").toInt() == 0 && isOnline(conversationId) ? 1 : 0);
    return json;
}

} // namespace vt::test
