/*
 * Decides from a message's state, type, sender and age what the user may do with it, and prepares
 * the data for the chat list, the map link and the forward picker. Nothing is remembered between
 * calls: the time, the user id and the recall window come in as arguments. availableActions builds
 * on canUndo and canReport, while canReedit covers a message after its recall.
 */
#include "domain/message_actions/message_actions.h"

#include "core/config/settings.h"
#include "core/format/time_format.h"
#include "core/text/rich_text.h"
#include "core/util/json.h"

#include <QJsonObject>
#include <QLocale>

#include <cmath>

namespace vt {

namespace {

// The comparison is case-sensitive, so the extension checks lower their input before calling.
bool isOneOf(const QString& value, std::initializer_list<const char16_t*> options)
{
    for (const char16_t* option : options) {
        if (value == QStringView(option)) {
            return true;
        }
    }
    return false;
}

// Rows the server has not accepted (yet): nothing that needs its id is offered.
bool isUnsettled(const Message& message)
{
    return message.status() == u"going" || message.status() == u"failed";
}

} // namespace

QString toString(MessageAction action)
{
    switch (action) {
    case MessageAction::undo:
        return QStringLiteral("MessageAction.undo");
    case MessageAction::copy:
        return QStringLiteral("MessageAction.copy");
    case MessageAction::saveEmoji:
        return QStringLiteral("MessageAction.saveEmoji");
    case MessageAction::forward:
        return QStringLiteral("MessageAction.forward");
    case MessageAction::quote:
        return QStringLiteral("MessageAction.quote");
    case MessageAction::report:
        return QStringLiteral("MessageAction.report");
    // delete is a C++ keyword and cannot name an enumerator, so remove takes its text "delete"
    // from the return below.
    case MessageAction::remove:
        break;
    }
    return QStringLiteral("MessageAction.delete");
}

// Two ways lead to true: the user's own message inside the window, or role 1 or 2 in a group,
// which holds for anyone's message at any age. Calls, recalled messages and unsettled ones are
// ruled out before either, so a manager cannot recall them.
bool MessageActions::canUndo(bool isGroup, const Message& message, const QString& me, qint64 nowMs,
    qint64 undoWindowSeconds, qint64 role)
{
    if (message.type() == u"webrtc" || message.isUndo() == 1 || isUnsettled(message)) {
        return false;
    }
    // The window is in seconds and the times in milliseconds. With a window of 120, an age of
    // 119999 ms passes and 120000 ms does not; a send time ahead of nowMs gives a negative age and
    // passes too.
    if (message.isMine(me) && nowMs - message.sendTime() < undoWindowSeconds * 1000) {
        return true;
    }
    return isGroup && (role == 1 || role == 2);
}

bool MessageActions::canReport(const Message& message, const QString& me)
{
    return !me.isEmpty() && !message.isMine(me) && message.isUndo() != 1
        && !isOneOf(message.type(), { u"webrtc", u"money", u"event", u"admin_notice" });
}

bool MessageActions::canReedit(
    const Message& message, const QString& me, qint64 nowMs, qint64 undoWindowSeconds)
{
    // The age counts from sending, not from the recall, so a message recalled late in its window
    // leaves little time for editing it again.
    return message.isUndo() == 1 && message.isMine(me) && message.type() == u"text"
        && !message.content().isEmpty() && nowMs - message.sendTime() < undoWindowSeconds * 1000;
}

QList<MessageAction> MessageActions::availableActions(bool deleteEnabled, bool isGroup,
    const Message& message, const QString& me, qint64 nowMs, qint64 undoWindowSeconds, qint64 role)
{
    QList<MessageAction> actions;
    const QString& type = message.type();
    // Forward and quote test this directly and undo tests it inside canUndo. Copying and deleting
    // do not depend on it, so a message still going or failed keeps those entries.
    const bool settled = !isUnsettled(message);
    if (canUndo(isGroup, message, me, nowMs, undoWindowSeconds, role)) {
        actions << MessageAction::undo;
    }
    if (isOneOf(type, { u"text", u"image", u"video", u"file" })) {
        actions << MessageAction::copy;
    }
    if (type == u"emoji") {
        actions << MessageAction::saveEmoji;
    }
    if (settled && !isOneOf(type, { u"voice", u"webrtc", u"money" })) {
        actions << MessageAction::forward;
    }
    // Voice is missing from this list on purpose of the rule above: it can be quoted but not
    // forwarded.
    if (settled && !isOneOf(type, { u"webrtc", u"money" })) {
        actions << MessageAction::quote;
    }
    if (canReport(message, me)) {
        actions << MessageAction::report;
    }
    if (deleteEnabled && message.isMine(me)) {
        actions << MessageAction::remove;
    }
    return actions;
}

QString MessageActions::copyText(const Message& message)
{
    return message.type() == u"text" ? text::previewText(message.content()) : message.content();
}

QString MessageActions::reportPreview(const Message& message, const ConversationRules::Translate& t)
{
    // Types other than text are described from the type alone, so their content does not reach the
    // preview.
    return message.type() == u"text" ? text::previewText(message.content())
                                     : ConversationRules::preview(t, message.type());
}

QList<ChatItem> MessageActions::buildChatItems(
    const QList<Message>& messages, bool morePending, const AppI18n& t, qint64 nowMs)
{
    QList<ChatItem> items;
    if (messages.isEmpty()) {
        return items;
    }
    // Twice the count is always enough: n messages have n - 1 gaps, and the closing time item
    // makes at most n separators.
    items.reserve(messages.size() * 2);
    // Walking backwards turns the list newest first. Messages sent at 0, 60000 and 300000 give the
    // one at 300000, its time item, the one at 60000 and the one at 0, since only the 240000 gap
    // exceeds the limit.
    for (qsizetype i = messages.size() - 1; i >= 0; --i) {
        const Message& message = messages[i];
        items.append(ChatItem::ofMessage(message));
        if (i > 0 && message.sendTime() - messages[i - 1].sendTime() > kSeparatorGapMs) {
            items.append(ChatItem::ofTime(format::hoursTimeFormat(message.sendTime(), t, nowMs)));
        }
    }
    // While more may be loaded, the time of the oldest message is held back, because an older
    // neighbour may prove close enough to need no separator.
    if (!morePending) {
        items.append(
            ChatItem::ofTime(format::hoursTimeFormat(messages.first().sendTime(), t, nowMs)));
    }
    return items;
}

QString MessageActions::unsupportedKeyOf(const QString& type)
{
    return type == u"diy" ? QStringLiteral("common.diy") : QStringLiteral("common.nonsupportMsg");
}

bool MessageActions::supportsLocalPreview(const QString& extension)
{
    return isOneOf(
        extension.toLower(), { u"doc", u"xls", u"ppt", u"pdf", u"docx", u"xlsx", u"pptx" });
}

bool MessageActions::isAudioFile(const QString& extension)
{
    return isOneOf(extension.toLower(), { u"mp3", u"wav", u"acc", u"aac" });
}

QString MessageActions::realText(double value)
{
    QString s = QString::number(value, 'g', QLocale::FloatingPointShortest);
    // The shortest form of 116 is "116" and gains ".0". Text with an exponent already reads as a
    // real number, and infinity or NaN must not get a fraction.
    if (std::isfinite(value) && !s.contains(u'.') && !s.contains(u'e')) {
        s += QStringLiteral(".0");
    }
    return s;
}

QString MessageActions::mapUrlOf(const QString&, double latitude, double longitude)
{
    QString base = setting("VANTORELL_MAP_BASE", QStringLiteral("https://www.google.com"));
    // The path appended below starts with its own slash, so trailing ones in the setting would be
    // doubled.
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    return base + QStringLiteral("/maps/search/?api=1&query=") + realText(latitude) + u','
        + realText(longitude);
}

QList<ForwardTarget> MessageActions::parseForwardTargets(
    const QString& me, const QJsonArray& friends, const QJsonArray& groups)
{
    const auto maps = [](const QJsonArray& list) {
        QList<ListedContact> out;
        for (const QJsonValue& entry : list) {
            out.append(ListedContact::fromServerJson(json::asMap(entry)));
        }
        return out;
    };
    return buildForwardTargets(me, maps(friends), maps(groups));
}

QList<ForwardTarget> MessageActions::searchForwardTargets(
    const QList<ForwardTarget>& targets, const QString& keyword)
{
    const QString key = keyword.trimmed().toLower();
    // A keyword of blanks alone counts as no filter and returns the whole list.
    if (key.isEmpty()) {
        return targets;
    }
    QList<ForwardTarget> found;
    for (const ForwardTarget& target : targets) {
        // Both sides are lowered, and the keyword may stand anywhere in either name.
        if (target.displayName.toLower().contains(key) || target.namePy.toLower().contains(key)) {
            found.append(target);
        }
    }
    return found;
}

QString MessageActions::forwardTargetLabel(const ForwardTarget& target, const QString& groupSuffix)
{
    return target.isGroup == 1 ? target.displayName + groupSuffix : target.displayName;
}

} // namespace vt
