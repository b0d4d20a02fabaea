/*
 * Holds the state of the test backend in memory: users, friendships, friend requests, groups,
 * messages, conversations, uploads and who is online. loadSeed() replaces that state from JSON and
 * builds most of it through the same befriend(), addGroup() and addMessage() that serve later
 * changes, so seeded and live data obey the same rules. The demo* helpers turn loosely typed JSON
 * into text, numbers and flags. A message is stored once, and conversationFor(), canSee() and
 * history() work out how it looks to a given viewer. Lookups mostly return pointers or references
 * into the containers, so edits through them change the store itself and they must not be kept
 * across clear().
 */
#include "demo_store.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>

namespace vt::test {
namespace {

// conversationId() puts this before the group number and groupNumber() strips it again, so both
// have to use the same text.
const QString groupPrefix = QStringLiteral("group-");

} // namespace

// Keeps ASCII letters and digits only, in lower case: "Ann Lee" gives "annlee" and "演示用户 1" gives
// "1". A name with no such characters gives an empty string.
QString demoNamePy(const QString& name)
{
    QString out;
    for (const QChar c : name) {
        if (c.isLetterOrNumber() && c.unicode() < 128) {
            out.append(c.toLower());
        }
    }
    return out;
}

// Lets ids and the like be written as JSON strings or numbers. Null, arrays, objects and missing
// values give an empty string, which callers treat as "not given".
QString demoText(const QJsonValue& value)
{
    if (value.isString()) {
        return value.toString();
    }
    if (value.isDouble()) {
        const double d = value.toDouble();
        const auto whole = static_cast<qint64>(d);
        // JSON numbers arrive as doubles. 7.0 equals its whole part and becomes "7", so it matches
        // an id written as "7"; 2.5 does not and keeps its fraction.
        return double(whole) == d ? QString::number(whole) : QString::number(d);
    }
    if (value.isBool()) {
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    return {};
}

// Fractions are cut toward zero, so 2.9 gives 2. Text counts only if all of it, once trimmed, is
// an integer: " 12 " gives 12, while "12a" and "" give the fallback.
qint64 demoInt(const QJsonValue& value, qint64 fallback)
{
    if (value.isDouble()) {
        return static_cast<qint64>(value.toDouble());
    }
    if (value.isBool()) {
        return value.toBool() ? 1 : 0;
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 n = value.toString().trimmed().toLongLong(&ok);
        return ok ? n : fallback;
    }
    return fallback;
}

// Empty text counts as false, not as missing. The fallback is for null, arrays, objects, missing
// values and unknown words such as "yes".
bool demoFlag(const QJsonValue& value, bool fallback)
{
    if (value.isBool()) {
        return value.toBool();
    }
    if (value.isDouble()) {
        return value.toDouble() != 0;
    }
    if (value.isString()) {
        const QString text = value.toString().trimmed().toLower();
        if (text == u"1" || text == u"true") {
            return true;
        }
        if (text.isEmpty() || text == u"0" || text == u"false") {
            return false;
        }
    }
    return fallback;
}

// A value that is not an array gives an empty list. Items without a text form are dropped, so the
// result can be shorter than the array and positions may shift.
QStringList demoTextList(const QJsonValue& value)
{
    QStringList out;
    for (const QJsonValue& item : value.toArray()) {
        const QString text = demoText(item);
        if (!text.isEmpty()) {
            out.append(text);
        }
    }
    return out;
}

QString DemoGroup::conversationId() const
{
    return groupPrefix + QString::number(id);
}

// Role 1 marks the owner, 2 a manager and 3 an ordinary member; addGroup() and loadSeed() set
// these numbers. The result is empty if nobody holds role 1.
QString DemoGroup::ownerId() const
{
    for (const DemoMember& m : members) {
        if (m.role == 1) {
            return m.userId;
        }
    }
    return {};
}

DemoMember* DemoGroup::member(const QString& userId)
{
    for (DemoMember& m : members) {
        if (m.userId == userId) {
            return &m;
        }
    }
    return nullptr;
}

const DemoMember* DemoGroup::member(const QString& userId) const
{
    // The other overload only searches and changes nothing, so dropping const here lets both share
    // one loop.
    return const_cast<DemoGroup*>(this)->member(userId);
}

QStringList DemoGroup::memberIds() const
{
    QStringList out;
    for (const DemoMember& m : members) {
        out.append(m.userId);
    }
    return out;
}

// A direct conversation is named after the other person, so one message has two names: sent from
// "1" to "2", it lies in "2" for user 1 and in "1" for user 2. A viewer who is neither gets the
// sender's id, so callers have to ask canSee() as well.
QString DemoMessage::conversationFor(const QString& viewer) const
{
    if (isGroup) {
        return to;
    }
    return from == viewer ? to : from;
}

// Direction does not matter, and group messages never match, even when both users are members.
bool DemoMessage::involves(const QString& userA, const QString& userB) const
{
    return !isGroup && ((from == userA && to == userB) || (from == userB && to == userA));
}

// Until loadSeed() succeeds the store has the default settings but no users.
DemoStore::DemoStore()
{
    m_config = defaultConfig();
}

// Reads the seed built into the program as a Qt resource. If it cannot be opened the result is
// empty, which loadSeed() then rejects as invalid JSON.
QByteArray DemoStore::defaultSeed()
{
    QFile file(QStringLiteral(":/vantorell-backend/seed.json"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray {};
}

// Milliseconds since the epoch, the unit of every sendTime and request time; hence the factor
// 60000 wherever the seed gives minutes.
qint64 DemoStore::now() const
{
    return QDateTime::currentMSecsSinceEpoch();
}

QJsonObject DemoStore::defaultConfig()
{
    return QJsonObject {
        { QStringLiteral("sysInfo"),
            QJsonObject {
                { QStringLiteral("logo"), QString() },
                { QStringLiteral("name"), QStringLiteral("Im") },
                { QStringLiteral("diyName"), 1 },
                { QStringLiteral("regauth"), 0 },
                { QStringLiteral("regtype"), 1 },
                { QStringLiteral("runMode"), 2 },
                { QStringLiteral("ipregion"), 1 },
                { QStringLiteral("multipleLogin"), 1 },
            } },
        { QStringLiteral("chatInfo"),
            QJsonObject {
                { QStringLiteral("online"), 1 },
                { QStringLiteral("webrtc"), 1 },
                { QStringLiteral("dbDelMsg"), 1 },
                { QStringLiteral("redoTime"), 86400 },
                { QStringLiteral("groupChat"), 1 },
                { QStringLiteral("simpleChat"), 1 },
                { QStringLiteral("stun"), QString() },
                { QStringLiteral("stunUser"), QString() },
                { QStringLiteral("stunPass"), QString() },
            } },
        { QStringLiteral("compass"),
            QJsonObject {
                { QStringLiteral("mode"), 2 },
                { QStringLiteral("status"), 0 },
                { QStringLiteral("list"), QJsonArray {} },
            } },
        { QStringLiteral("demon_mode"), true },
        { QStringLiteral("fileUpload"), QJsonObject { { QStringLiteral("size"), 50 } } },
    };
}

// The text is twice as long as the byte count: 24 bytes give 48 characters. The buffer can start
// uninitialized because generate() fills all of it.
QString DemoStore::randomHex(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    return QString::fromLatin1(raw.toHex());
}

// The fallback equals the value in defaultConfig(). It matters when a seed supplies its own
// "sysInfo" without this key, since that object replaces the default one whole.
int DemoStore::runMode() const
{
    return int(demoInt(m_config.value(u"sysInfo").toObject().value(u"runMode"), 2));
}

int DemoStore::regAuth() const
{
    return int(demoInt(m_config.value(u"sysInfo").toObject().value(u"regauth"), 0));
}

qint64 DemoStore::redoTimeSeconds() const
{
    return demoInt(m_config.value(u"chatInfo").toObject().value(u"redoTime"), 86400);
}

// The m_last... counters are not reset, so generated ids go on rising after a reload instead of
// starting again.
void DemoStore::clear()
{
    m_config = defaultConfig();
    m_demoCode.clear();
    m_users.clear();
    m_tokenOwners.clear();
    m_friendships.clear();
    m_requests.clear();
    m_groups.clear();
    m_messages.clear();
    m_conversations.clear();
    m_uploads.clear();
    m_emojis.clear();
    m_online.clear();
}

// The sections are loaded in order of dependence: users first, then friendships, requests and
// groups, which refer to users, and messages last, which also need groups. Entries that name
// unknown users are skipped without an error; only unreadable JSON or a user lacking id or account
// makes the load fail. The error pointer may be null.
bool DemoStore::loadSeed(const QByteArray& json, QString* error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // True both for JSON that does not parse and for valid JSON of another kind, such as an array.
    // In the second case the parser reports no error, so a message is supplied here.
    if (!doc.isObject()) {
        if (error) {
            *error = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                  : QStringLiteral("not an object");
        }
        return false;
    }
    const QJsonObject seed = doc.object();
    // Checked before anything is replaced, so a bad seed changes nothing.
    for (const QJsonValue& item : seed.value(u"users").toArray()) {
        const QJsonObject u = item.toObject();
        if (demoText(u.value(u"id")).isEmpty() || demoText(u.value(u"account")).isEmpty()) {
            if (error) {
                *error = QStringLiteral("a user without id or account");
            }
            return false;
        }
    }
    clear();
    if (seed.value(u"config").isObject()) {
        QJsonObject config = defaultConfig();
        const QJsonObject given = seed.value(u"config").toObject();
        // The merge is by top-level key only. A seed that gives "chatInfo" replaces that whole
        // object, while keys it leaves out, such as "compass", keep their defaults.
        for (auto it = given.begin(); it != given.end(); ++it) {
            config.insert(it.key(), it.value());
        }
        m_config = config;
    }
    m_demoCode = demoText(seed.value(u"demoCode"));

    for (const QJsonValue& item : seed.value(u"users").toArray()) {
        const QJsonObject u = item.toObject();
        DemoUser user;
        user.id = demoText(u.value(u"id"));
        user.account = demoText(u.value(u"account"));
        user.password = demoText(u.value(u"password"));
        user.realname = demoText(u.value(u"realname"));
        user.avatar = demoText(u.value(u"avatar"));
        user.mobile = demoText(u.value(u"mobile"));
        user.email = demoText(u.value(u"email"));
        user.motto = demoText(u.value(u"motto"));
        user.namePy = demoText(u.value(u"name_py"));
        if (user.namePy.isEmpty()) {
            user.namePy = demoNamePy(user.realname.isEmpty() ? user.account : user.realname);
        }
        user.sex = int(demoInt(u.value(u"sex")));
        user.isAuth = int(demoInt(u.value(u"isAuth"), 1));
        const QString token = demoText(u.value(u"token"));
        // A token is recorded in two places: with the user, so cancelUser() can find all of them,
        // and in m_tokenOwners, so userByToken() can look up the owner directly.
        if (!token.isEmpty()) {
            user.tokens.insert(token);
            m_tokenOwners.insert(token, user.id);
        }
        // Keeps generated ids clear of the seeded ones: after users 3 and 10, the next addUser()
        // hands out "11". An id that is not a number converts to 0 and leaves the counter alone.
        m_lastUserId = std::max(m_lastUserId, user.id.toLongLong());
        m_users.insert(user.id, user);
    }

    // The numbered demo accounts that the sign-in page of a demo server offers, all with the
    // one demo password.
    const QJsonObject demoAccounts = seed.value(u"demoAccounts").toObject();
    const qint64 firstDemo = demoInt(demoAccounts.value(u"first"));
    const QString demoPassword = demoText(seed.value(u"demoPassword"));
    // With first 1001 and count 3 this makes accounts "1001", "1002" and "1003". A missing or
    // non-positive first makes none. The ids come from addUser(), so this has to follow the seeded
    // users.
    for (qint64 i = 0; firstDemo > 0 && i < demoInt(demoAccounts.value(u"count")); ++i) {
        const QString account = QString::number(firstDemo + i);
        addUser(account, QStringLiteral("演示用户 %1").arg(i + 1), demoPassword);
    }

    for (const QJsonValue& item : seed.value(u"friends").toArray()) {
        const QJsonObject f = item.toObject();
        const QStringList pair = demoTextList(f.value(u"users"));
        if (pair.size() != 2 || !user(pair[0]) || !user(pair[1])) {
            continue;
        }
        befriend(pair[0], pair[1]);
        const QJsonObject nicknames = f.value(u"nicknames").toObject();
        for (const QString& owner : pair) {
            // "nicknames" is keyed by the user who gave the name, so the entry under pair[0] is
            // what pair[0] calls pair[1]. The row is missing when both ids are the same, because
            // befriend() then adds nothing.
            if (DemoFriendship* side = friendship(owner, owner == pair[0] ? pair[1] : pair[0])) {
                side->nickname = demoText(nicknames.value(owner));
            }
        }
    }

    for (const QJsonValue& item : seed.value(u"friendRequests").toArray()) {
        const QJsonObject r = item.toObject();
        DemoFriendRequest request;
        // The number is taken before the users are checked, so a skipped request leaves a gap in
        // the ids.
        request.id = nextRequestId();
        request.from = demoText(r.value(u"from"));
        request.to = demoText(r.value(u"to"));
        request.remark = demoText(r.value(u"remark"));
        request.status = int(demoInt(r.value(u"status"), 2));
        request.time = now() - demoInt(r.value(u"minutesAgo")) * 60000;
        if (user(request.from) && user(request.to)) {
            m_requests.append(request);
        }
    }

    for (const QJsonValue& item : seed.value(u"groups").toArray()) {
        const QJsonObject g = item.toObject();
        const QString owner = demoText(g.value(u"owner"));
        if (!user(owner)) {
            continue;
        }
        // Managers are added as members too, so the seed need not list them twice; addGroup()
        // drops repeats.
        QStringList members = demoTextList(g.value(u"managers"));
        members += demoTextList(g.value(u"members"));
        DemoGroup& stored
            = addGroup(demoText(g.value(u"name")), owner, members, demoInt(g.value(u"id")));
        for (const QString& manager : demoTextList(g.value(u"managers"))) {
            // Only ordinary members are promoted. An owner also listed as manager has role 1 and
            // keeps it, and a manager unknown to the store was never added.
            if (DemoMember* m = stored.member(manager); m && m->role == 3) {
                m->role = 2;
            }
        }
        stored.notice = demoText(g.value(u"notice"));
        stored.avatar = demoText(g.value(u"avatar"));
        // Replaces the setting made by addGroup() as a whole, so "invite" and "nospeak" are gone
        // unless the seed repeats them.
        if (g.value(u"setting").isObject()) {
            stored.setting = g.value(u"setting").toObject();
        }
    }

    QList<DemoMessage> seeded;
    for (const QJsonValue& item : seed.value(u"messages").toArray()) {
        const QJsonObject m = item.toObject();
        DemoMessage message;
        message.from = demoText(m.value(u"from"));
        if (m.contains(u"group")) {
            DemoGroup* g = group(demoText(m.value(u"group")));
            // A group message is kept only if its sender belongs to the group, just as direct
            // messages need a known recipient.
            if (!g || !g->member(message.from)) {
                continue;
            }
            message.isGroup = true;
            message.to = g->conversationId();
        } else {
            message.to = demoText(m.value(u"to"));
            if (!user(message.to)) {
                continue;
            }
        }
        if (!user(message.from)) {
            continue;
        }
        message.type = demoText(m.value(u"type"));
        if (message.type.isEmpty()) {
            message.type = QStringLiteral("text");
        }
        message.content = demoText(m.value(u"content"));
        message.ext = m.value(u"extends").toObject();
        message.at = demoTextList(m.value(u"at"));
        message.sendTime = now() - demoInt(m.value(u"minutesAgo")) * 60000;
        seeded.append(message);
    }
    // addMessage() numbers messages in the order it gets them, so sorting first makes server ids
    // rise with time. The stable sort keeps seed order for equal times.
    std::stable_sort(seeded.begin(), seeded.end(),
        [](const DemoMessage& a, const DemoMessage& b) { return a.sendTime < b.sendTime; });
    for (const DemoMessage& message : seeded) {
        DemoMessage& stored = addMessage(message);
        // Whoever wrote in a conversation has read what came before.
        for (DemoMessage& earlier : m_messages) {
            // If 1 writes to 2 and 2 later answers, the answer marks the first message as read by
            // 2. canSee() is needed because conversationFor() also returns a name for messages
            // between two other people.
            if (earlier.serverId < stored.serverId
                && earlier.conversationFor(stored.from) == stored.conversationFor(stored.from)
                && canSee(stored.from, earlier)) {
                earlier.readBy.insert(stored.from);
            }
        }
    }
    return true;
}

// Returns nullptr for an unknown id. Cancelled users are still found, so their names can be shown;
// callers who need an active account must look at cancelled themselves.
DemoUser* DemoStore::user(const QString& id)
{
    auto it = m_users.find(id);
    return it == m_users.end() ? nullptr : &it.value();
}

const DemoUser* DemoStore::user(const QString& id) const
{
    auto it = m_users.constFind(id);
    return it == m_users.constEnd() ? nullptr : &it.value();
}

DemoUser* DemoStore::userByAccount(const QString& account)
{
    for (DemoUser& u : m_users) {
        // A mobile number works in place of the account name. The empty check keeps an empty input
        // from matching users who have no mobile number.
        if (!account.isEmpty() && !u.cancelled && (u.account == account || u.mobile == account)) {
            return &u;
        }
    }
    return nullptr;
}

const DemoUser* DemoStore::userByToken(const QString& token) const
{
    // An unknown token has an empty owner id, and no user is stored under that, so it also gives
    // nullptr.
    return token.isEmpty() ? nullptr : user(m_tokenOwners.value(token));
}

// An id wins over an account name with the same text. By id a cancelled user is found, by account
// or mobile not.
const DemoUser* DemoStore::findUser(const QString& idOrAccount) const
{
    if (const DemoUser* u = user(idOrAccount)) {
        return u;
    }
    return const_cast<DemoStore*>(this)->userByAccount(idOrAccount);
}

// A user can hold several tokens at once; a new one leaves the earlier ones valid. The result is
// empty for an unknown user.
QString DemoStore::issueToken(const QString& userId)
{
    DemoUser* u = user(userId);
    if (!u) {
        return {};
    }
    const QString token = randomHex(24);
    u->tokens.insert(token);
    m_tokenOwners.insert(token, userId);
    return token;
}

void DemoStore::revokeToken(const QString& token)
{
    // take() removes the entry and returns the owner in one step. For an unknown token the owner
    // is empty, no user is found and nothing happens.
    if (DemoUser* u = user(m_tokenOwners.take(token))) {
        u->tokens.remove(token);
    }
}

// The user stays in m_users, so old messages and groups still resolve to a name. The owner entries
// must go before the user's own token list is cleared, since that list says which ones to remove.
void DemoStore::cancelUser(const QString& userId)
{
    DemoUser* u = user(userId);
    if (!u) {
        return;
    }
    for (const QString& token : std::as_const(u->tokens)) {
        m_tokenOwners.remove(token);
    }
    u->tokens.clear();
    u->cancelled = true;
}

DemoUser& DemoStore::addUser(
    const QString& account, const QString& realname, const QString& password)
{
    DemoUser u;
    u.id = QString::number(++m_lastUserId);
    u.account = account;
    u.realname = realname;
    u.password = password;
    u.namePy = demoNamePy(realname.isEmpty() ? account : realname);
    return m_users.insert(u.id, u).value();
}

// Falls back from real name to account, and to the id itself when there is no such user.
QString DemoStore::displayName(const QString& userId) const
{
    const DemoUser* u = user(userId);
    if (!u) {
        return userId;
    }
    return u->realname.isEmpty() ? u->account : u->realname;
}

// Looks at the row owned by a only. befriend() and unfriend() handle both directions together,
// which keeps the answer the same with a and b swapped.
bool DemoStore::areFriends(const QString& a, const QString& b) const
{
    return std::any_of(m_friendships.begin(), m_friendships.end(),
        [&](const DemoFriendship& f) { return f.owner == a && f.friendId == b; });
}

DemoFriendship* DemoStore::friendship(const QString& owner, const QString& friendId)
{
    for (DemoFriendship& f : m_friendships) {
        if (f.owner == owner && f.friendId == friendId) {
            return &f;
        }
    }
    return nullptr;
}

QList<DemoFriendship> DemoStore::friendsOf(const QString& owner) const
{
    QList<DemoFriendship> out;
    for (const DemoFriendship& f : m_friendships) {
        if (f.owner == owner) {
            out.append(f);
        }
    }
    return out;
}

// A friendship is two rows, one per owner, each with its own id and nickname. Calling this again
// keeps existing rows and their nicknames and adds only a missing side.
void DemoStore::befriend(const QString& a, const QString& b)
{
    if (a == b) {
        return;
    }
    for (const auto& [owner, other] : { std::pair { a, b }, std::pair { b, a } }) {
        if (!friendship(owner, other)) {
            m_friendships.append(DemoFriendship { ++m_lastFriendshipId, owner, other, {} });
        }
        // Called for its side effect: it creates the conversation state if there is none yet.
        conversation(owner, other);
    }
}

void DemoStore::unfriend(const QString& a, const QString& b)
{
    m_friendships.removeIf([&](const DemoFriendship& f) {
        return (f.owner == a && f.friendId == b) || (f.owner == b && f.friendId == a);
    });
}

// Accepts both forms: "group-12" and "12" give 12. Anything else, including "group-", "0" and
// "-3", gives 0, which stands for no group. A user id made of digits also passes, so the caller
// has to know that a group is meant.
qint64 DemoStore::groupNumber(const QString& id)
{
    const QString bare = id.startsWith(groupPrefix) ? id.mid(groupPrefix.size()) : id;
    bool ok = false;
    const qint64 n = bare.toLongLong(&ok);
    return ok && n > 0 ? n : 0;
}

DemoGroup* DemoStore::group(const QString& idOrConversationId)
{
    auto it = m_groups.find(groupNumber(idOrConversationId));
    return it == m_groups.end() ? nullptr : &it.value();
}

// Sorted by id, so the order does not depend on how m_groups stores its entries. The pointers lead
// into m_groups.
QList<DemoGroup*> DemoStore::groupsOf(const QString& userId)
{
    QList<DemoGroup*> out;
    for (DemoGroup& g : m_groups) {
        if (g.member(userId)) {
            out.append(&g);
        }
    }
    std::sort(out.begin(), out.end(),
        [](const DemoGroup* a, const DemoGroup* b) { return a->id < b->id; });
    return out;
}

DemoGroup& DemoStore::addGroup(
    const QString& name, const QString& owner, const QStringList& members, qint64 id)
{
    DemoGroup g;
    // A requested id is used only if it is positive and free; otherwise the next number is taken.
    // Raising the counter keeps later groups clear of it: after id 9 the next generated one is at
    // least 10.
    if (id > 0 && !m_groups.contains(id)) {
        g.id = id;
        m_lastGroupId = std::max(m_lastGroupId, id);
    } else {
        g.id = ++m_lastGroupId;
    }
    g.setting = QJsonObject { { QStringLiteral("invite"), 1 }, { QStringLiteral("nospeak"), 0 } };
    g.members.append(DemoMember { owner, 1, 0, 0 });
    for (const QString& id : members) {
        // Skips the owner, who was added above with role 1, as well as unknown users and repeats.
        // Here id is a member's user id and hides the parameter of the same name.
        if (id != owner && user(id) && !g.member(id)) {
            g.members.append(DemoMember { id, 3, 0, 0 });
        }
    }
    // An unnamed group is called after its first three members, owner first.
    if (name.trimmed().isEmpty()) {
        QStringList names;
        for (const DemoMember& m : g.members) {
            if (names.size() < 3) {
                names.append(displayName(m.userId));
            }
        }
        g.name = names.join(QStringLiteral("、"));
    } else {
        g.name = name.trimmed();
    }
    DemoGroup& stored = m_groups.insert(g.id, g).value();
    for (const DemoMember& m : stored.members) {
        conversation(m.userId, stored.conversationId());
    }
    return stored;
}

// Works on the copy that take() returns, since the group can no longer be looked up afterwards but
// its members and conversation id are still needed.
void DemoStore::removeGroup(qint64 id)
{
    const DemoGroup g = m_groups.take(id);
    for (const DemoMember& m : g.members) {
        dropConversation(m.userId, g.conversationId());
    }
    const QString conversationId = g.conversationId();
    // Left in place, these messages would show up again if a later group were given the same
    // number.
    m_messages.removeIf([&](const DemoMessage& message) {
        return message.isGroup && message.to == conversationId;
    });
}

// Fills in what the caller left out: a msgId if empty and the time if not positive. The serverId
// is always assigned here, so a value passed in is overwritten. The sender counts as having read
// the message.
DemoMessage& DemoStore::addMessage(DemoMessage message)
{
    message.serverId = ++m_lastServerId;
    if (message.msgId.isEmpty()) {
        message.msgId = randomHex(12);
    }
    if (message.sendTime <= 0) {
        message.sendTime = now();
    }
    message.readBy.insert(message.from);
    m_messages.append(message);
    const DemoMessage& stored = m_messages.last();
    for (const QString& participant : participants(stored)) {
        // Puts the conversation in the list of everyone concerned, the sender included, and brings
        // back one that was dropped or unlisted.
        conversation(participant, stored.conversationFor(participant)).listed = true;
    }
    return m_messages.last();
}

// Finds a message by any of three keys. A numeric id is compared with server ids only, so "42"
// never matches a clientId "42"; other text is compared with the viewer's own clientIds, as
// another sender may use the same one. The msgId is tried besides either. Messages the viewer
// cannot see or has deleted are passed over.
DemoMessage* DemoStore::messageBy(const QString& viewer, const QString& id, const QString& msgId)
{
    bool numeric = false;
    const qint64 serverId = id.toLongLong(&numeric);
    for (DemoMessage& m : m_messages) {
        const bool match = (numeric && serverId > 0 && m.serverId == serverId)
            || (!numeric && !id.isEmpty() && m.clientId == id && m.from == viewer)
            || (!msgId.isEmpty() && m.msgId == msgId);
        if (match && canSee(viewer, m) && !m.deletedFor.contains(viewer)) {
            return &m;
        }
    }
    return nullptr;
}

// Unlike messageBy() this takes no viewer, so it also finds messages a given user may not see or
// has deleted; callers acting for a user must check that themselves.
DemoMessage* DemoStore::messageByMsgId(const QString& msgId)
{
    for (DemoMessage& m : m_messages) {
        if (!msgId.isEmpty() && m.msgId == msgId) {
            return &m;
        }
    }
    return nullptr;
}

// For groups present membership decides: someone who leaves loses the old messages too, and a
// newcomer sees those from before. Deletion by the viewer is not considered here.
bool DemoStore::canSee(const QString& viewer, const DemoMessage& message) const
{
    if (message.isGroup) {
        const auto it = m_groups.constFind(groupNumber(message.to));
        return it != m_groups.constEnd() && it->member(viewer);
    }
    return message.from == viewer || message.to == viewer;
}

QList<const DemoMessage*> DemoStore::history(
    const QString& viewer, const QString& conversationId) const
{
    QList<const DemoMessage*> out;
    for (const DemoMessage& m : m_messages) {
        // canSee() is no repetition: for a stranger conversationFor() names the sender, so without
        // it user 3 asking for conversation "1" would also get what 1 wrote to 2.
        if (m.conversationFor(viewer) == conversationId && canSee(viewer, m)
            && !m.deletedFor.contains(viewer)) {
            out.append(&m);
        }
    }
    return out;
}

// A message to oneself gives one entry, not two. For a group that no longer exists the list is
// empty.
QStringList DemoStore::participants(const DemoMessage& message) const
{
    if (message.isGroup) {
        const auto it = m_groups.constFind(groupNumber(message.to));
        return it == m_groups.constEnd() ? QStringList {} : it->memberIds();
    }
    return message.from == message.to ? QStringList { message.from }
                                      : QStringList { message.from, message.to };
}

// Creates the state on first access, so even a plain look adds an entry; conversationIds()
// therefore goes by the listed flag and not by mere presence.
DemoConversationState& DemoStore::conversation(const QString& userId, const QString& conversationId)
{
    return m_conversations[userId][conversationId];
}

QStringList DemoStore::conversationIds(const QString& userId) const
{
    QStringList out;
    const auto states = m_conversations.value(userId);
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (it->listed) {
            out.append(it.key());
        }
    }
    return out;
}

// Discards the whole state, not just the listed flag. The messages remain, and the next
// conversation() call starts with a fresh state.
void DemoStore::dropConversation(const QString& userId, const QString& conversationId)
{
    m_conversations[userId].remove(conversationId);
}

// The id numbers uploads in order, while the random key is what uploadUrl() puts in the address.
// An empty content type becomes the generic binary one.
DemoUpload& DemoStore::addUpload(const QString& owner, const QString& fileName,
    const QByteArray& contentType, const QByteArray& bytes)
{
    DemoUpload u;
    u.id = ++m_lastUploadId;
    u.key = randomHex(12);
    u.owner = owner;
    u.fileName = fileName;
    u.contentType
        = contentType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : contentType;
    u.bytes = bytes;
    return m_uploads.insert(u.id, u).value();
}

const DemoUpload* DemoStore::upload(const QString& key) const
{
    // m_uploads is keyed by id, so finding an upload by its key means going through the entries.
    for (const DemoUpload& u : m_uploads) {
        if (u.key == key) {
            return &u;
        }
    }
    return nullptr;
}

const DemoUpload* DemoStore::uploadById(qint64 id) const
{
    auto it = m_uploads.constFind(id);
    return it == m_uploads.constEnd() ? nullptr : &it.value();
}

// Percent-encoding also covers slashes, so the name stays one path segment: "a b/c.png" becomes
// "a%20b%2Fc.png". The key alone identifies the upload; the name is there for the reader of the
// address.
QString DemoStore::uploadUrl(const DemoUpload& upload) const
{
    const QString name = upload.fileName.isEmpty() ? QStringLiteral("file") : upload.fileName;
    return m_base + QStringLiteral("/uploads/") + upload.key + u'/'
        + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

// A set, not a count: setting a user online twice still needs only one call with false to take
// them offline.
void DemoStore::setOnline(const QString& userId, bool online)
{
    if (online) {
        m_online.insert(userId);
    } else {
        m_online.remove(userId);
    }
}

} // namespace vt::test
