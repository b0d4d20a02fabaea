/*
 * Builds the JSON and text that an outgoing message carries, without keeping state between calls.
 * buildQuote, mediaExtends and groupCallExtends make the ext object before a message is stored;
 * buildPayload later turns the whole message into the posted object and reads the quote's id back
 * out of ext. isFileType tells the sender which kinds may need an upload.
 */
#include "domain/chat/outgoing_payload.h"

#include "core/format/call_duration.h"
#include "core/text/rich_text.h"
#include "core/util/json.h"

#include <QJsonArray>

namespace vt::outgoing {

namespace {

// The value's text form read as an integer; 0 when absent or not a number.
qint64 integerOf(const QJsonValue& v)
{
    return json::parseInt(json::asText(v)).value_or(0);
}

// Kinds whose own content is shown in a quote; the others are shown by a label for their type.
bool previewsAsText(const QString& type)
{
    return type == u"text" || type == u"event" || type == u"location" || type == u"contact";
}

} // namespace

QJsonObject buildPayload(const Message& m, qint64 isGroup, const UserInfo& user)
{
    const QJsonObject& ext = m.ext();
    const QJsonObject& extra = m.extra();
    // buildQuote writes a null msg_id when the quoted message has none, so null and missing both
    // mean that no pid is sent.
    const QJsonValue quotedId = ext.value(u"msg_id");
    const bool quotes = !quotedId.isNull() && !quotedId.isUndefined();

    QJsonObject fromUser = user.toJson();
    // insert replaces an id that toJson may have written, so the value is the user id in either
    // case.
    fromUser.insert(QStringLiteral("id"), user.userId);

    // The id is the client id, so a resend posts the same one again, and status is going on each
    // attempt.
    QJsonObject p {
        { QStringLiteral("id"), m.clientId().value_or(QString()) },
        { QStringLiteral("sendTime"), m.sendTime() },
        { QStringLiteral("status"), QStringLiteral("going") },
        { QStringLiteral("type"), m.type() },
        { QStringLiteral("content"), m.content() },
        { QStringLiteral("is_read"), 0 },
        { QStringLiteral("is_group"), isGroup },
        { QStringLiteral("file_id"), integerOf(extra.value(u"file_id")) },
        { QStringLiteral("file_cate"), 0 },
        { QStringLiteral("fileName"), json::asText(extra.value(u"fileName")) },
        { QStringLiteral("fileSize"), integerOf(extra.value(u"fileSize")) },
        { QStringLiteral("extends"), ext.isEmpty() ? QJsonValue() : QJsonValue(ext) },
        { QStringLiteral("fromUser"), fromUser },
        { QStringLiteral("from_user"), user.userId },
        { QStringLiteral("toContactId"), m.conversationId() },
    };
    if (quotes) {
        p.insert(QStringLiteral("pid"), json::asText(quotedId));
    }
    if (!m.at().isEmpty()) {
        p.insert(QStringLiteral("at"), QJsonArray::fromStringList(m.at()));
    }
    return p;
}

QJsonObject buildQuote(const Message& quoted, const Translate& t)
{
    // A text "hi" from "Li" ends up as "Li：hi", while an image takes the label of its type in
    // place of its content.
    const QString preview = previewsAsText(quoted.type())
        ? text::richToSingleLine(quoted.content())
        : ConversationRules::preview(t, quoted.type());
    const auto& msgId = quoted.msgId();
    return QJsonObject {
        { QStringLiteral("msg_id"), msgId ? QJsonValue(*msgId) : QJsonValue() },
        { QStringLiteral("content"), quoted.fromUserName() + u'：' + preview },
        { QStringLiteral("user_id"), quoted.fromUserId() },
        { QStringLiteral("realname"), quoted.fromUserName() },
    };
}

QJsonObject mediaExtends(const PickedMedia& media)
{
    switch (media.kind) {
    case MediaKind::video:
        return QJsonObject {
            { QStringLiteral("duration"), media.duration },
            { QStringLiteral("width"), double(media.width) },
            { QStringLiteral("height"), double(media.height) },
            { QStringLiteral("fixMode"), 2 },
            { QStringLiteral("poster"), QString() },
        };
    case MediaKind::voice:
        return QJsonObject { { QStringLiteral("duration"), media.duration } };
    case MediaKind::image:
    case MediaKind::file:
        // The empty object returned for these kinds makes buildPayload post "extends" as null.
        break;
    }
    return {};
}

QJsonObject groupCallExtends(int participants, qint64 seconds)
{
    return QJsonObject {
        { QStringLiteral("type"), 0 },
        { QStringLiteral("group_call"), 1 },
        { QStringLiteral("callTime"), seconds },
        { QStringLiteral("participants"), participants },
    };
}

QString callRecordText(const Translate& t, qint64 seconds)
{
    QString label = t(QStringLiteral("group.callRecord"));
    const QString duration = format::formatCallRecordDuration(seconds);
    static const QString placeholder = QStringLiteral("{time}");
    // With the label "Call {time}" and the length "01:15", `at` is 5 and the result is "Call
    // 01:15"; the label "Call" gives the same text through the last line. Only the first
    // placeholder is replaced.
    if (const qsizetype at = label.indexOf(placeholder); at >= 0) {
        return label.replace(at, placeholder.size(), duration);
    }
    return label + u' ' + duration;
}

bool isFileType(const QString& type)
{
    // These names alone do not cause an upload: post also asks for a local path.
    return type == u"image" || type == u"video" || type == u"file" || type == u"voice";
}

} // namespace vt::outgoing
