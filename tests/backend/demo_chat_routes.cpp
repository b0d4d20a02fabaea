// Messages, conversations, profiles, stickers and uploads ("/enterprise/im/",
// "/enterprise/emoji/", "/common/upload/").
#include "demo_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QMimeDatabase>
#include <QRegularExpression>

#include <algorithm>
#include <variant>

namespace vt::test {
namespace {

// The outer shape of the frames pushed from here: deliver(), the recall route and the conversation
// flags all wrap their data in it.
QJsonObject frame(const QString& type, const QJsonObject& data)
{
    return QJsonObject { { QStringLiteral("type"), type }, { QStringLiteral("data"), data } };
}

// Keeps the order it is given; the paging code relies on that to return each page oldest first.
QJsonArray messageRows(
    const DemoStore& store, const QList<const DemoMessage*>& messages, const QString& viewer)
{
    QJsonArray rows;
    for (const DemoMessage* m : messages) {
        rows.append(store.messageJson(*m, viewer));
    }
    return rows;
}

// The success half of what recipientOf() returns. The other half is a QString with the error, so
// callers look for that one first.
struct Recipient {
    QString to; // the peer's id or the group's conversation id
    bool isGroup = false;
};

// Whom a message goes to, or the error text when the caller may not send it there.
std::variant<Recipient, QString> recipientOf(
    DemoStore& store, const QString& me, const QJsonObject& body)
{
    // Trimmed before the lookup, so an id with blanks around it still finds its user or group.
    const QString to = demoText(body.value(u"toContactId")).trimmed();
    if (to.isEmpty()) {
        return QStringLiteral("缺少接收方");
    }
    // Either sign is enough: the posted flag, or the "group-" prefix of the id. A message with the
    // prefix but no flag is still treated as a group message.
    if (demoInt(body.value(u"is_group")) == 1 || to.startsWith(u"group-")) {
        DemoGroup* group = store.group(to);
        if (!group) {
            return QStringLiteral("群聊不存在");
        }
        const DemoMember* member = group->member(me);
        if (!member) {
            return QStringLiteral("你不在该群聊中");
        }
        // The member's own mute is an end time on the store's clock. It stops posts strictly
        // before that moment; once the time is reached the member may speak again.
        if (member->noSpeakTime > store.now()) {
            return QStringLiteral("你已被禁言");
        }
        // The group-wide mute has levels, and a lower role number means more rights. Level 1 stops
        // roles from 3 up, level 2 everyone but role 1, and anything higher everyone. So role 2
        // may post at level 1 but not at level 2.
        const qint64 nospeak = demoInt(group->setting.value(u"nospeak"));
        if ((nospeak == 1 && member->role >= 3) || (nospeak == 2 && member->role != 1)
            || nospeak > 2) {
            return QStringLiteral("全员禁言中");
        }
        // Returns the group's own conversation id instead of the posted text, so that stored group
        // messages carry one form of it.
        return Recipient { group->conversationId(), true };
    }
    if (!store.user(to)) {
        return QStringLiteral("用户不存在");
    }
    // Run mode 2 limits one-to-one messages to friends; writing to oneself is exempt because
    // nobody needs to be their own friend.
    if (store.runMode() == 2 && to != me && !store.areFriends(me, to)) {
        return QStringLiteral("对方还不是你的好友");
    }
    return Recipient { to, false };
}

// Points into the store's list of messages, so use it before another message is added.
struct Stored {
    DemoMessage* message = nullptr;
    bool fresh = false; // false: a retried post got the stored copy
};

// Stores a message from the caller; the error text when it may not be sent.
std::variant<Stored, QString> storeMessage(
    DemoStore& store, const QString& me, const QJsonObject& body, const DemoUpload* file)
{
    // Permission is checked even for a retry, so someone who was muted or removed meanwhile gets
    // the error and not the stored copy.
    const auto recipient = recipientOf(store, me, body);
    if (const QString* error = std::get_if<QString>(&recipient)) {
        return *error;
    }
    DemoMessage message;
    message.from = me;
    message.to = std::get<Recipient>(recipient).to;
    message.isGroup = std::get<Recipient>(recipient).isGroup;

    // A retried post (same client id) gets the stored copy back.
    const QString id = demoText(body.value(u"id"));
    // Only an id that is not a plain number counts as the client's own: "a1b2" is remembered and
    // compared, "1024" is not. An empty id also fails to parse, hence the separate test for it.
    bool numeric = false;
    id.toLongLong(&numeric);
    if (!id.isEmpty() && !numeric) {
        message.clientId = id;
        for (DemoMessage& stored : store.messages()) {
            // The sender is compared along with the id, as two users might choose the same one.
            if (stored.from == me && stored.clientId == id) {
                return Stored { &stored, false };
            }
        }
    }

    message.type = demoText(body.value(u"type"));
    // A post without a type is a text message; sendAs() names the type itself.
    if (message.type.isEmpty()) {
        message.type = QStringLiteral("text");
    }
    message.content = demoText(body.value(u"content"));
    message.at = demoTextList(body.value(u"at"));
    message.ext = body.value(u"extends").toObject();
    message.pid = demoText(body.value(u"pid"));
    message.fileId = demoInt(body.value(u"file_id"));
    message.fileName = demoText(body.value(u"fileName"));
    message.fileSize = demoInt(body.value(u"fileSize"));
    // With an upload, the stored file decides content, id, name and size, whatever the client
    // posted for them.
    if (file) {
        message.content = store.uploadUrl(*file);
        message.fileId = file->id;
        message.fileName = file->fileName;
        message.fileSize = file->bytes.size();
    }
    // Tested after the upload step, so a file message may arrive without content of its own.
    // Trimming is only for this test; the text is stored with its blanks.
    if (message.content.trimmed().isEmpty()) {
        return QStringLiteral("消息内容不能为空");
    }
    // Marked fresh, which tells sendAndDeliver() to push it; a stored copy from a retry is not
    // pushed again.
    return Stored { &store.addMessage(message), true };
}

// Pushes a stored message to every participant's connections but the sending one.
void deliver(DemoBackend& demo, const DemoMessage& message, int except)
{
    DemoStore& store = demo.store();
    const QString type = message.isGroup ? QStringLiteral("group") : QStringLiteral("simple");
    for (const QString& participant : store.participants(message)) {
        // Built anew for each participant, because the two sides of a one-to-one chat see
        // different conversations: each sees the other person's. The contact entry goes along so
        // that a client can update its chat list from this frame alone.
        QJsonObject data = store.messageJson(message, participant);
        data.insert(QStringLiteral("contactInfo"),
            store.contactInfoJson(participant, message.conversationFor(participant)));
        demo.pushToUser(participant, frame(type, data), except);
    }
}

// The common path for posted, forwarded, uploaded and scripted messages: store, push, announce,
// and reply with the message as the caller sees it.
ScriptedReply sendAndDeliver(DemoBackend& demo, const DemoCaller& caller, const QJsonObject& body,
    const DemoUpload* file = nullptr)
{
    const auto stored = storeMessage(demo.store(), caller.id(), body, file);
    if (const QString* error = std::get_if<QString>(&stored)) {
        return demoFail(*error);
    }
    const auto [message, fresh] = std::get<Stored>(stored);
    // A retry gets the same reply as the first post but causes no second push and no second
    // signal.
    if (fresh) {
        deliver(demo, *message, caller.connection);
        // Emitted after deliver(), so whoever listens can count on the pushes having been made
        // already.
        Q_EMIT demo.messageStored(message->serverId);
    }
    return demoOk(demo.store().messageJson(*message, caller.id()));
}

// A group opens only for its members. For a single chat it is enough that the user exists;
// friendship matters for sending, not for reading.
bool mayOpen(DemoStore& store, const QString& me, const QString& conversationId)
{
    if (conversationId.startsWith(u"group-")) {
        const DemoGroup* group = store.group(conversationId);
        return group && group->member(me);
    }
    return store.user(conversationId) != nullptr;
}

qint64 fileLimitBytes(const DemoStore& store)
{
    // The setting is in megabytes. A missing value falls back to 10, and so does zero or a
    // negative one, which gives 10485760 bytes.
    const qint64 mb = demoInt(store.config().value(u"fileUpload").toObject().value(u"size"), 10);
    return (mb > 0 ? mb : 10) * 1024 * 1024;
}

const DemoUpload* storeUpload(
    DemoStore& store, const QString& owner, const RecordedRequest::Part& part)
{
    QByteArray type = part.contentType;
    // A missing or generic content type is replaced by a guess from the file's name and bytes; a
    // specific one from the client is kept.
    if (type.isEmpty() || type == "application/octet-stream") {
        type = QMimeDatabase().mimeTypeForFileNameAndData(part.fileName, part.data).name().toUtf8();
    }
    // The pointer refers to the entry in the store, which keeps the upload.
    return &store.addUpload(owner, part.fileName, type, part.data);
}

// Shared by the sticker list and the upload reply, so both describe a sticker with the same keys.
QJsonObject emojiJson(const DemoEmoji& e)
{
    return QJsonObject {
        { QStringLiteral("id"), e.id },
        { QStringLiteral("file_id"), e.fileId },
        { QStringLiteral("src"), e.src },
        { QStringLiteral("name"), e.name },
    };
}

void installMessageRoutes(DemoBackend& demo)
{
    // The handlers below capture this reference; it names the backend's own store, not a local, so
    // it outlives this function.
    DemoStore& store = demo.store();
    const QString im = QStringLiteral("/enterprise/im/");

    demo.route(im + QStringLiteral("sendMessage"),
        [&demo](const RecordedRequest& request, const DemoCaller& caller) {
            return sendAndDeliver(demo, caller, request.json());
        });

    // History ({"toContactId", "is_group", "last_id", "page", "limit"}) or the record search
    // ({"toContactId", "is_group", "type", "keywords", "page", "limit"}).
    demo.route(im + QStringLiteral("getMessageList"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const QString conversation = demoText(body.value(u"toContactId"));
            // Checked before any history is read, so an unknown chat is an error and not an empty
            // page.
            if (!mayOpen(store, caller.id(), conversation)) {
                return demoFail(QStringLiteral("会话不存在"));
            }
            // Oldest first, and already limited to what the caller has in this conversation. The
            // index arithmetic below depends on that order.
            QList<const DemoMessage*> messages = store.history(caller.id(), conversation);
            const qint64 page = std::max<qint64>(1, demoInt(body.value(u"page"), 1));
            // The presence of either key makes this a search, even when its value is empty.
            const bool search = body.contains(u"keywords") || body.contains(u"type");
            // A search returns 10 rows by default and history 20. Posted limits are forced into 1
            // to 100, so 0 becomes 1 and 500 becomes 100.
            const qint64 limit
                = std::clamp<qint64>(demoInt(body.value(u"limit"), search ? 10 : 20), 1, 100);
            // A test can make the server answer history with rows that do not fit the request;
            // searches stay truthful.
            if (!search && demo.historyLie() != DemoBackend::HistoryLie::none) {
                QString from = conversation;
                if (demo.historyLie() == DemoBackend::HistoryLie::otherChat) {
                    // The chat to answer with is the one the test named. If it named none, it is
                    // the chat of the newest message the caller can see outside the requested
                    // conversation.
                    from = demo.lieOther();
                    const QList<DemoMessage>& all = store.messages();
                    for (auto it = all.crbegin(); from.isEmpty() && it != all.crend(); ++it) {
                        if (store.canSee(caller.id(), *it)
                            && it->conversationFor(caller.id()) != conversation) {
                            from = it->conversationFor(caller.id());
                        }
                    }
                }
                // The wrong answer is the newest rows of the chosen chat; page and last_id are not
                // consulted.
                const QList<const DemoMessage*> lied = store.history(caller.id(), from);
                const qsizetype start = std::max<qsizetype>(0, lied.size() - limit);
                return ScriptedReply::page(
                    messageRows(store, lied.mid(start), caller.id()), lied.size());
            }
            if (search) {
                const QString keywords = demoText(body.value(u"keywords")).trimmed();
                const QString type = demoText(body.value(u"type")).trimmed();
                // Recalled messages are removed from search results only. An empty type, "all" and
                // "0" each match every type, and the keyword test ignores case.
                messages.removeIf([&](const DemoMessage* m) {
                    return m->undone
                        || (!type.isEmpty() && type != u"all" && type != u"0" && m->type != type)
                        || (!keywords.isEmpty()
                            && !m->content.contains(keywords, Qt::CaseInsensitive));
                });
            } else if (const QString lastId = demoText(body.value(u"last_id")); !lastId.isEmpty()) {
                // Older than the oldest message the client shows.
                const auto oldest = std::find_if(messages.begin(), messages.end(),
                    [&](const DemoMessage* m) { return m->msgId == lastId; });
                // The rows end just before the named message: with it at index 30 and a limit of
                // 20, rows 10 to 29 are returned. An id that is not found leaves the end at the
                // list's size, which gives the newest rows.
                const qsizetype end = oldest - messages.begin();
                const qsizetype from = std::max<qsizetype>(0, end - limit);
                return ScriptedReply::page(
                    messageRows(store, messages.mid(from, end - from), caller.id()),
                    messages.size());
            }
            // Newest first by pages, each page oldest first.
            const qsizetype end = std::max<qsizetype>(0, messages.size() - (page - 1) * limit);
            // With 45 messages and a limit of 20, page 1 holds indexes 25 to 44, page 2 holds 5 to
            // 24 and page 3 holds 0 to 4. From page 4 on, both ends are 0 and the page is empty.
            const qsizetype from = std::max<qsizetype>(0, end - limit);
            return ScriptedReply::page(
                messageRows(store, messages.mid(from, end - from), caller.id()), messages.size());
        });

    // {"msg_id", "is_group", "direction"}: 0 around the message, 1 earlier, 2 later.
    demo.route(im + QStringLiteral("getMessageContext"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const DemoMessage* found
                = store.messageBy(caller.id(), {}, demoText(body.value(u"msg_id")));
            if (!found) {
                return demoFail(QStringLiteral("消息不存在"));
            }
            // The conversation is taken from the message as the caller sees it, so the client need
            // not name the chat.
            const QList<const DemoMessage*> messages
                = store.history(caller.id(), found->conversationFor(caller.id()));
            const qsizetype at = messages.indexOf(found);
            const qint64 direction = demoInt(body.value(u"direction"));
            // The end is exclusive. For index 12 of 100 messages this gives 7 to 17: five before,
            // the message itself and five after.
            qsizetype from = std::max<qsizetype>(0, at - 5);
            qsizetype to = std::min<qsizetype>(messages.size(), at + 6);
            if (direction == 1) {
                // Ten earlier messages without the named one: for index 12 they are 2 to 11.
                from = std::max<qsizetype>(0, at - 10);
                to = at;
            } else if (direction == 2) {
                // Ten later messages, again without the named one: for index 12 they are 13 to 22.
                // After the last message the range is empty.
                from = at + 1;
                to = std::min<qsizetype>(messages.size(), at + 11);
            }
            return demoOk(messageRows(store, messages.mid(from, to - from), caller.id()));
        });

    // {"id", "msg_id"}: the sender within the recall window, or a group's owner or manager.
    demo.route(im + QStringLiteral("undoMessage"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            DemoMessage* m = store.messageBy(
                caller.id(), demoText(body.value(u"id")), demoText(body.value(u"msg_id")));
            if (!m) {
                return demoFail(QStringLiteral("消息不存在"));
            }
            // The store's times are milliseconds and the setting is in seconds, so a window of 120
            // allows an age of up to 120000, that value included.
            bool allowed = m->from == caller.id()
                && store.now() - m->sendTime <= store.redoTimeSeconds() * 1000;
            if (!allowed && m->isGroup) {
                const DemoGroup* group = store.group(m->to);
                const DemoMember* me = group ? group->member(caller.id()) : nullptr;
                const DemoMember* sender = group ? group->member(m->from) : nullptr;
                // Role 1 or 2 may recall messages of members with a higher role number, or of
                // someone who has left. A manager therefore cannot recall what the owner or
                // another manager wrote, nor an own message past the window.
                allowed = me && me->role <= 2 && (!sender || sender->role > me->role);
            }
            if (!allowed) {
                // The text depends on whose message it is: one's own is too old, someone else's
                // was never the caller's to recall.
                return demoFail(m->from == caller.id() ? QStringLiteral("已超过可撤回的时间")
                                                       : QStringLiteral("没有权限撤回这条消息"));
            }
            // Only a flag is set. The content stays in the store, and the frame below still
            // carries it.
            m->undone = true;
            for (const QString& participant : store.participants(*m)) {
                // Every participant is told, the caller's other devices included; only the
                // connection that asked is left out, as it learns the result from the reply.
                demo.pushToUser(participant,
                    frame(QStringLiteral("undoMessage"),
                        QJsonObject {
                            { QStringLiteral("toContactId"), m->to },
                            { QStringLiteral("toUser"), m->from },
                            { QStringLiteral("id"), m->serverId },
                            { QStringLiteral("msg_id"), m->msgId },
                            { QStringLiteral("is_group"), m->isGroup ? 1 : 0 },
                            { QStringLiteral("content"), m->content },
                        }),
                    caller.connection);
            }
            return demoOk();
        });

    // {"id", "msg_id"}: gone for the caller only.
    demo.route(im + QStringLiteral("delMessage"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            DemoMessage* m = store.messageBy(
                caller.id(), demoText(body.value(u"id")), demoText(body.value(u"msg_id")));
            if (!m) {
                return demoFail(QStringLiteral("消息不存在"));
            }
            // A set of user ids, so deleting twice changes nothing and the other participants keep
            // the message.
            m->deletedFor.insert(caller.id());
            return demoOk();
        });

    // {"user_ids", "msg_id"}: a copy from the caller to each target.
    demo.route(im + QStringLiteral("forwardMessage"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const DemoMessage* source
                = store.messageBy(caller.id(), {}, demoText(body.value(u"msg_id")));
            // A recalled message is treated as missing, so its kept content cannot be passed on.
            if (!source || source->undone) {
                return demoFail(QStringLiteral("消息不存在"));
            }
            const QStringList targets = demoTextList(body.value(u"user_ids"));
            if (targets.isEmpty()) {
                return demoFail(QStringLiteral("请选择转发对象"));
            }
            // Copied because each forward adds to the store's list, and source points into that
            // list, whose elements may move.
            const DemoMessage copy = *source;
            QString firstError;
            for (const QString& target : targets) {
                // Carries no client id, so each target gets a new message and not a stored copy.
                // The mentions of the original are left out too.
                const QJsonObject forwarded {
                    { QStringLiteral("toContactId"), target },
                    { QStringLiteral("is_group"), target.startsWith(u"group-") ? 1 : 0 },
                    { QStringLiteral("type"), copy.type },
                    { QStringLiteral("content"), copy.content },
                    { QStringLiteral("extends"), copy.ext },
                    { QStringLiteral("file_id"), copy.fileId },
                    { QStringLiteral("fileName"), copy.fileName },
                    { QStringLiteral("fileSize"), copy.fileSize },
                };
                // Each target passes the full checks of a normal post, mutes and friendship
                // included.
                const ScriptedReply reply = sendAndDeliver(demo, caller, forwarded);
                const QJsonObject answer = QJsonDocument::fromJson(reply.body).object();
                // A refused target does not stop the rest. The first error becomes the reply, so
                // an error here can mean that some of the copies did go out.
                if (answer.value(u"code").toInt() != 0 && firstError.isEmpty()) {
                    firstError = answer.value(u"msg").toString();
                }
            }
            return firstError.isEmpty() ? demoOk() : demoFail(firstError);
        });

    // {"toContactId", "is_group", "fromUser", "messages"}: the sender's messages are read.
    demo.route(im + QStringLiteral("setMsgIsRead"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const QString conversation = demoText(body.value(u"toContactId"));
            // The sender may come as a user object or as a bare id.
            const QJsonValue from = body.value(u"fromUser");
            const QString sender
                = from.isObject() ? demoText(from.toObject().value(u"id")) : demoText(from);
            for (DemoMessage& m : store.messages()) {
                // Without a sender, every message of the chat that the caller can see is marked.
                // The marks form a set, so reporting the same messages again adds nothing.
                if (m.conversationFor(caller.id()) == conversation && store.canSee(caller.id(), m)
                    && (sender.isEmpty() || m.from == sender)) {
                    m.readBy.insert(caller.id());
                }
            }
            return demoOk();
        });

    demo.route(im + QStringLiteral("readAtMsg"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QString conversation = demoText(request.json().value(u"toContactId"));
            const auto messages = store.history(caller.id(), conversation);
            // Moves the caller's mention mark up to the newest message of the chat, or to 0 when
            // the chat has none.
            store.conversation(caller.id(), conversation).atClearedUpTo
                = messages.isEmpty() ? 0 : messages.last()->serverId;
            return demoOk();
        });
}

void installConversationRoutes(DemoBackend& demo)
{
    DemoStore& store = demo.store();
    const QString im = QStringLiteral("/enterprise/im/");

    demo.route(im + QStringLiteral("getContacts"),
        [&store](const RecordedRequest&, const DemoCaller& caller) {
            QList<QJsonObject> rows = store.conversationListJson(caller.id());
            // Pinned chats come first, and within both parts the latest message decides, newest on
            // top.
            std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
                const int topA = a.value(u"is_top").toInt();
                const int topB = b.value(u"is_top").toInt();
                if (topA != topB) {
                    return topA > topB;
                }
                return a.value(u"lastSendTime").toInteger() > b.value(u"lastSendTime").toInteger();
            });
            QJsonArray list;
            for (const QJsonObject& row : rows) {
                list.append(row);
            }
            return demoOk(list);
        });

    // {"id", "is_top"|"is_notice", "is_group"}: the caller's other devices follow.
    const auto flagRoute = [&demo, &store](const QString& key, const QString& event) {
        // Builds one handler for each flag. Key and event are captured by value because the
        // arguments are gone when a request comes in, while the backend and its store outlive the
        // route.
        return [&demo, &store, key, event](const RecordedRequest& request, const DemoCaller& c) {
            const QJsonObject body = request.json();
            const QString id = demoText(body.value(u"id"));
            if (!mayOpen(store, c.id(), id)) {
                return demoFail(QStringLiteral("会话不存在"));
            }
            // Stored and pushed as 0 or 1, whatever form the client posted.
            const int value = demoFlag(body.value(key)) ? 1 : 0;
            DemoConversationState& state = store.conversation(c.id(), id);
            (key == u"is_top" ? state.isTop : state.isNotice) = value;
            // Goes to the caller's own connections only; the other side of the chat is not told
            // about these settings.
            demo.pushToUser(c.id(),
                frame(event, QJsonObject { { QStringLiteral("id"), id }, { key, value } }),
                c.connection);
            return demoOk();
        };
    };
    demo.route(im + QStringLiteral("setChatTop"),
        flagRoute(QStringLiteral("is_top"), QStringLiteral("setChatTop")));
    // The pushed event is named "setIsNotice", unlike the route; for pinning both have the same
    // name.
    demo.route(im + QStringLiteral("isNotice"),
        flagRoute(QStringLiteral("is_notice"), QStringLiteral("setIsNotice")));

    // {"id", "is_group"}: off the caller's list until a new message arrives.
    demo.route(im + QStringLiteral("delChat"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QString id = demoText(request.json().value(u"id"));
            // Only the list entry is hidden; no message is touched, so the history can still be
            // read.
            store.conversation(caller.id(), id).listed = false;
            return demoOk();
        });

    demo.route(im + QStringLiteral("getFriendList"),
        [&store](const RecordedRequest&, const DemoCaller& caller) {
            QList<QJsonObject> rows;
            for (const DemoFriendship& f : store.friendsOf(caller.id())) {
                rows.append(store.friendContactJson(caller.id(), f.friendId));
            }
            // Sorted by the "name_py" key, and by id where that is equal, so the order does not
            // change from one request to the next. Ids compare as text, which puts "10" before
            // "9".
            std::sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
                const QString pa = a.value(u"name_py").toString();
                const QString pb = b.value(u"name_py").toString();
                return pa != pb ? pa < pb : a.value(u"id").toString() < b.value(u"id").toString();
            });
            QJsonArray list;
            for (const QJsonObject& row : rows) {
                list.append(row);
            }
            return demoOk(list);
        });

    demo.route(im + QStringLiteral("getGroupList"),
        [&store](const RecordedRequest&, const DemoCaller& caller) {
            QJsonArray list;
            for (const DemoGroup* g : store.groupsOf(caller.id())) {
                list.append(store.groupContactJson(*g, caller.id()));
            }
            return demoOk(list);
        });

    // {"user_id", "group_id"?}
    demo.route(im + QStringLiteral("getUserInfo"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            const QString id = demoText(body.value(u"user_id"));
            const DemoUser* user = store.user(id);
            if (!user) {
                return demoFail(QStringLiteral("用户不存在"));
            }
            // Starts from the user's general data and adds what depends on the caller: friendship,
            // contact entry and shared group.
            QJsonObject detail = store.userInfoJson(*user);
            detail.insert(QStringLiteral("location"), QString());
            QJsonObject friendInfo;
            // For someone who is not a friend the "friend" field is still sent, as an empty
            // object. "friend_id" is the id of the friendship entry, not of the user.
            if (const DemoFriendship* f = store.friendship(caller.id(), id)) {
                friendInfo = QJsonObject {
                    { QStringLiteral("nickname"), f->nickname },
                    { QStringLiteral("friend_id"), f->id },
                };
            }
            detail.insert(QStringLiteral("friend"), friendInfo);
            detail.insert(QStringLiteral("contactInfo"), store.friendContactJson(caller.id(), id));
            if (const DemoGroup* g = store.group(demoText(body.value(u"group_id")))) {
                const DemoMember* me = g->member(caller.id());
                const DemoMember* them = g->member(id);
                // The group part is added only when both people are members. "manageRole" is the
                // caller's role and the inner "role" the other person's, so a client can compare
                // the two.
                if (me && them) {
                    detail.insert(QStringLiteral("groupInfo"),
                        QJsonObject {
                            { QStringLiteral("manageRole"), me->role },
                            { QStringLiteral("owner_id"), g->ownerId() },
                            { QStringLiteral("name"), g->name },
                            { QStringLiteral("userInfo"),
                                QJsonObject {
                                    { QStringLiteral("role"), them->role },
                                    { QStringLiteral("no_speak_time"), them->noSpeakTime },
                                    { QStringLiteral("no_speak_day"), them->noSpeakDay },
                                } },
                        });
                }
            }
            return demoOk(detail);
        });

    // {"keywords"}: by account, mobile or id exactly, or by a part of the name.
    demo.route(im + QStringLiteral("searchUser"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QString keywords = demoText(request.json().value(u"keywords")).trimmed();
            QJsonArray rows;
            // Has to return here, because an empty keyword is contained in every name and would
            // match all users.
            if (keywords.isEmpty()) {
                return demoOk(rows);
            }
            // A copy, so sorting it leaves the store's own order alone.
            QList<DemoUser> users = store.users();
            std::sort(users.begin(), users.end(),
                [](const DemoUser& a, const DemoUser& b) { return a.id < b.id; });
            for (const DemoUser& u : users) {
                // Account, mobile and id must match in full; only the name may match in part,
                // without regard to case.
                const bool match = u.account == keywords || u.mobile == keywords || u.id == keywords
                    || u.realname.contains(keywords, Qt::CaseInsensitive);
                if (match && u.id != caller.id()) {
                    rows.append(QJsonObject {
                        { QStringLiteral("user_id"), u.id },
                        { QStringLiteral("realname"), u.realname },
                        { QStringLiteral("account"), u.account },
                        { QStringLiteral("avatar"), u.avatar },
                        { QStringLiteral("friend"), store.areFriends(caller.id(), u.id) },
                    });
                }
            }
            return demoOk(rows);
        });

    // {"realname", "email", "sex", "motto"}
    demo.route(im + QStringLiteral("updateUserInfo"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            DemoUser* user = store.user(caller.id());
            // A field changes only when its key is present, so a client can post just what was
            // edited. The name is checked first, so a blank one is refused before anything else is
            // changed.
            if (body.contains(u"realname")) {
                const QString name = demoText(body.value(u"realname")).trimmed();
                if (name.isEmpty()) {
                    return demoFail(QStringLiteral("昵称不能为空"));
                }
                user->realname = name;
            }
            if (body.contains(u"email")) {
                user->email = demoText(body.value(u"email")).trimmed();
            }
            if (body.contains(u"sex")) {
                user->sex = int(demoInt(body.value(u"sex")));
            }
            if (body.contains(u"motto")) {
                // Taken as typed, blanks included, unlike the name and the e-mail.
                user->motto = demoText(body.value(u"motto"));
            }
            return demoOk(store.userInfoJson(*user));
        });

    // {"password", "code", "originalPassword"}: the code sent to the caller's own account
    // (type 3) when given, else the current password.
    demo.route(im + QStringLiteral("editPassword"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            DemoUser* user = store.user(caller.id());
            const QString password = demoText(body.value(u"password"));
            const QString code = demoText(body.value(u"code")).trimmed();
            // Checked before the code is taken, so a password of the wrong length does not cost
            // the user the code.
            if (password.size() < 6 || password.size() > 16) {
                return demoFail(QStringLiteral("密码长度需为 6 到 16 位"));
            }
            // A posted code decides alone: when it is wrong, the request fails even if the current
            // password was sent along.
            if (!code.isEmpty()) {
                if (!demo.takeCode(user->account, code)) {
                    return demoFail(QStringLiteral("验证码错误或已过期"));
                }
            } else if (demoText(body.value(u"originalPassword")) != user->password) {
                return demoFail(QStringLiteral("原密码错误"));
            }
            user->password = password;
            return demoOk({}, QStringLiteral("密码已修改"));
        });

    // {"account", "code", "newCode"}: binds a new e-mail account; "newCode" was sent to it,
    // "code" (verified users only) to the current account. The account is verified afterwards.
    demo.route(im + QStringLiteral("editAccount"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const QJsonObject body = request.json();
            DemoUser* user = store.user(caller.id());
            const QString account = demoText(body.value(u"account")).trimmed();
            static const QRegularExpression email(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
            if (!email.match(account).hasMatch()) {
                return demoFail(QStringLiteral("请输入正确的邮箱"));
            }
            // The caller's own account is not a conflict, so binding the current address again
            // gets past this check.
            if (const DemoUser* other = store.userByAccount(account); other && other != user) {
                return demoFail(QStringLiteral("该账号已被使用"));
            }
            const QString newCode = demoText(body.value(u"newCode")).trimmed();
            const QString code = demoText(body.value(u"code")).trimmed();
            // Both codes are only compared here and taken afterwards, so a wrong one does not use
            // up the other. The test for an empty issued code matters: otherwise an address that
            // was never sent a code would match an empty post.
            if (demo.issuedCode(account).isEmpty() || demo.issuedCode(account) != newCode
                || (user->isAuth != 0
                    && (demo.issuedCode(user->account).isEmpty()
                        || demo.issuedCode(user->account) != code))) {
                return demoFail(QStringLiteral("验证码错误或已过期"));
            }
            (void)demo.takeCode(account, newCode);
            // The old account's code has to be taken before the account is overwritten below,
            // since it is looked up by that name.
            if (user->isAuth != 0) {
                (void)demo.takeCode(user->account, code);
            }
            // The new address serves as both sign-in name and e-mail, and it counts as verified
            // because its code has just been matched.
            user->account = account;
            user->email = account;
            user->isAuth = 1;
            return demoOk({}, QStringLiteral("账号已更换"));
        });

    // {"password"}: the caller deletes the account; every session of it ends.
    demo.route(im + QStringLiteral("deleteAccount"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const DemoUser* user = store.user(caller.id());
            // The password is asked for again, so being signed in is not enough to delete the
            // account.
            if (demoText(request.json().value(u"password")) != user->password) {
                return demoFail(QStringLiteral("密码错误"));
            }
            store.cancelUser(user->id);
            return demoOk({}, QStringLiteral("账号已注销"));
        });

    // {"token"}: a signed-in phone confirms the desktop's QR code.
    demo.route(im + QStringLiteral("tokenLogin"),
        [&demo](const RecordedRequest& request, const DemoCaller& caller) {
            // Ties the desktop's token to the user of this request; an unknown or expired token
            // gets the error.
            if (!demo.confirmQr(demoText(request.json().value(u"token")), caller.id())) {
                return demoFail(QStringLiteral("二维码已失效，请刷新后重试"));
            }
            // Written out by hand so that the reply carries an explicit null as its data.
            return ScriptedReply::json(QJsonObject {
                { QStringLiteral("code"), 0 },
                { QStringLiteral("data"), QJsonValue::Null },
            });
        });
}

void installMediaRoutes(DemoBackend& demo)
{
    DemoStore& store = demo.store();

    // Form fields "message" (the outgoing message as JSON text) and "file".
    demo.route(QStringLiteral("/common/upload/uploadFile"),
        [&demo, &store](const RecordedRequest& request, const DemoCaller& caller) {
            const RecordedRequest::Part file = request.part(QStringLiteral("file"));
            // Text that is not valid JSON gives an empty object, which then fails in recipientOf()
            // for want of a receiver.
            const QJsonObject message
                = QJsonDocument::fromJson(request.part(QStringLiteral("message")).data).object();
            // An empty file is refused just like a missing one.
            if (file.name.isEmpty() || file.data.isEmpty()) {
                return demoFail(QStringLiteral("没有收到文件"));
            }
            // A file of exactly the limit still passes.
            if (file.data.size() > fileLimitBytes(store)) {
                return demoFail(QStringLiteral("文件超过上传限制"));
            }
            // Nothing is kept of a file that may not be sent.
            const auto recipient = recipientOf(store, caller.id(), message);
            if (const QString* error = std::get_if<QString>(&recipient)) {
                return demoFail(*error);
            }
            // Stored first, because the message takes its content from the address of the stored
            // file.
            const DemoUpload* upload = storeUpload(store, caller.id(), file);
            return sendAndDeliver(demo, caller, message, upload);
        });

    // Form fields "ext" and "file": the new avatar of the caller.
    demo.route(QStringLiteral("/common/upload/uploadAvatar"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const RecordedRequest::Part file = request.part(QStringLiteral("file"));
            if (file.data.isEmpty()) {
                return demoFail(QStringLiteral("没有收到文件"));
            }
            const QString url = store.uploadUrl(*storeUpload(store, caller.id(), file));
            // The avatar is a link to the upload, so the file has to stay in the store as long as
            // the profile uses it.
            store.user(caller.id())->avatar = url;
            // The same address is sent under both names, so a client may read either.
            return demoOk(QJsonObject {
                { QStringLiteral("src"), url },
                { QStringLiteral("url"), url },
            });
        });

    // Form field "file": a new sticker of the caller.
    demo.route(QStringLiteral("/common/upload/uploadEmoji"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const RecordedRequest::Part file = request.part(QStringLiteral("file"));
            if (file.data.isEmpty()) {
                return demoFail(QStringLiteral("没有收到文件"));
            }
            const DemoUpload* upload = storeUpload(store, caller.id(), file);
            // The fields are filled by position: the sticker's own id, the file's id, its address
            // and its name.
            DemoEmoji emoji { store.nextEmojiId(), upload->id, store.uploadUrl(*upload),
                upload->fileName };
            store.emojisOf(caller.id()).append(emoji);
            QJsonObject json = emojiJson(emoji);
            // This reply has the address as "url" beside the "src" that emojiJson() sets; the list
            // route sends "src" only.
            json.insert(QStringLiteral("url"), emoji.src);
            return demoOk(json);
        });

    const QString emoji = QStringLiteral("/enterprise/emoji/");
    demo.route(emoji + QStringLiteral("index"),
        [&store](const RecordedRequest&, const DemoCaller& caller) {
            QJsonArray list;
            for (const DemoEmoji& e : store.emojisOf(caller.id())) {
                list.append(emojiJson(e));
            }
            return demoOk(list);
        });
    // {"file_id"}: a sticker from an uploaded file (a received sticker).
    demo.route(emoji + QStringLiteral("add"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const DemoUpload* upload = store.uploadById(demoInt(request.json().value(u"file_id")));
            if (!upload) {
                return demoFail(QStringLiteral("文件不存在"));
            }
            QList<DemoEmoji>& list = store.emojisOf(caller.id());
            // The same file is not added twice; asking again still succeeds and leaves the list as
            // it is.
            if (std::none_of(list.begin(), list.end(),
                    [&](const DemoEmoji& e) { return e.fileId == upload->id; })) {
                list.append(DemoEmoji {
                    store.nextEmojiId(), upload->id, store.uploadUrl(*upload), upload->fileName });
            }
            return demoOk();
        });
    // {"ids"}
    demo.route(emoji + QStringLiteral("del"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QStringList ids = demoTextList(request.json().value(u"ids"));
            // Posted ids are text, so each sticker's number is turned into text before comparing.
            // Ids the caller does not have are ignored.
            store.emojisOf(caller.id()).removeIf([&](const DemoEmoji& e) {
                return ids.contains(QString::number(e.id));
            });
            return demoOk();
        });
    // {"ids"}: moved to the front in the given order.
    demo.route(emoji + QStringLiteral("move"),
        [&store](const RecordedRequest& request, const DemoCaller& caller) {
            const QStringList ids = demoTextList(request.json().value(u"ids"));
            QList<DemoEmoji>& list = store.emojisOf(caller.id());
            // Stickers not named all rank behind the named ones, and the stable sort keeps their
            // order: with stickers 1, 2, 3, 4 and the ids 3, 1 the result is 3, 1, 2, 4.
            std::stable_sort(list.begin(), list.end(), [&](const DemoEmoji& a, const DemoEmoji& b) {
                const qsizetype ia = ids.indexOf(QString::number(a.id));
                const qsizetype ib = ids.indexOf(QString::number(b.id));
                return (ia < 0 ? ids.size() : ia) < (ib < 0 ? ids.size() : ib);
            });
            return demoOk();
        });
}

} // namespace

// Sends a text for a seed user without a request. It takes the same path as a posted message, so
// mutes and friendship apply and can make it return false.
bool DemoBackend::sendAs(const QString& user, const QString& to, const QString& text)
{
    DemoCaller caller;
    caller.user = m_store.findUser(user);
    if (!caller.user) {
        return false;
    }
    // In a group, "@<name>" followed by a blank or the end mentions that member, as the
    // composer's mention picker would.
    QJsonArray at;
    // Mentions are looked for only when the receiver is a group; otherwise the list stays empty.
    if (const DemoGroup* group = m_store.group(to)) {
        for (const QString& member : group->memberIds()) {
            const QString tag = u'@' + m_store.displayName(member);
            const qsizetype i = text.indexOf(tag);
            const qsizetype end = i + tag.size();
            // The order of the tests matters: a position is read only if the tag was found and
            // does not end the text. A tag of one character means an empty name and is skipped.
            // "@Ann hi" mentions Ann, "@Anna" does not.
            if (i >= 0 && tag.size() > 1 && (end == text.size() || text.at(end).isSpace())) {
                at.append(member);
            }
        }
    }
    const ScriptedReply reply = sendAndDeliver(*this, caller,
        QJsonObject { { QStringLiteral("toContactId"), to },
            { QStringLiteral("type"), QStringLiteral("text") }, { QStringLiteral("content"), text },
            { QStringLiteral("at"), at } });
    // Refusals are told by the code in the body, so the HTTP status alone is not enough. A body
    // without a code reads as -1 and counts as a failure.
    return reply.status == 200
        && QJsonDocument::fromJson(reply.body).object().value(u"code").toInt(-1) == 0;
}

bool DemoBackend::sendMusicAs(const QString& user, const QString& to, qint64 songId)
{
    DemoCaller caller;
    caller.user = m_store.findUser(user);
    const QJsonObject song = m_music->songJson(songId);
    // An unknown song gives an empty object, and then nothing is sent.
    if (!caller.user || song.isEmpty()) {
        return false;
    }
    const QString name = song.value(u"songName").toString();
    const QString singer = song.value(u"singerName").toString();
    // Copies the song's data into the message under the card's own key names, such as "album" for
    // "albumName", so a client can show the card without looking the song up.
    const QJsonObject card { { QStringLiteral("songId"), songId }, { QStringLiteral("name"), name },
        { QStringLiteral("singer"), singer },
        { QStringLiteral("singerId"), song.value(u"singerId") },
        { QStringLiteral("album"), song.value(u"albumName") },
        { QStringLiteral("albumId"), song.value(u"albumId") },
        { QStringLiteral("cover"), song.value(u"songCoverImage") },
        { QStringLiteral("audioUrl"), song.value(u"audioLink") } };
    // The singer part is left out when there is none, so the title does not end in a lone dash.
    const QString title = QStringLiteral("《") + name + QStringLiteral("》")
        + (singer.isEmpty() ? QString() : QStringLiteral("- ") + singer);
    // The content holds a readable line for places that show plain text, while the card itself
    // travels in "extends".
    const ScriptedReply reply = sendAndDeliver(*this, caller,
        QJsonObject { { QStringLiteral("toContactId"), to },
            { QStringLiteral("type"), QStringLiteral("tunora") },
            { QStringLiteral("content"), QStringLiteral("[音乐] ") + title },
            { QStringLiteral("extends"), card } });
    return reply.status == 200
        && QJsonDocument::fromJson(reply.body).object().value(u"code").toInt(-1) == 0;
}

void installChatRoutes(DemoBackend& demo)
{
    installMessageRoutes(demo);
    installConversationRoutes(demo);
    installMediaRoutes(demo);
}

} // namespace vt::test
