/*
 * Shows a window of a conversation as list rows, newest first, and works out what each bubble
 * needs to draw itself. setWindow() compares the wanted messages with the present rows by key and
 * turns the difference into removals, insertions, moves and updates, so the view keeps the rows
 * that stay. The body of a text is parsed when its row enters or its content changes and is stored
 * with the row. Everything else is derived from the message when data() is asked, either singly or
 * gathered into one value by rowData().
 */
#include "features/chat/message_list_model.h"

#include "core/format/media_format.h"
#include "core/format/time_format.h"
#include "core/i18n/app_i18n.h"
#include "core/text/link_text.h"
#include "core/text/rich_text.h"
#include "core/util/clock.h"
#include "core/util/outside_text.h"
#include "data/model/news_card.h"
#include "data/news/news_feed.h"
#include "domain/chat/conversation_rules.h"
#include "domain/message_actions/message_actions.h"
#include "domain/message_actions/message_payloads.h"
#include "domain/tunora/music_card.h"
#include "features/chat/bubble_layout.h"

#include <QSet>

namespace vt {

namespace {

// These rows are drawn as a line of text and not as a bubble. The helpers below ask this before
// looking at the type, because a recalled message keeps its original type.
bool isSystemLine(const Message& m)
{
    return m.isUndo() == 1 || m.type() == u"event";
}

// Used for avatars: an address with another scheme, or a relative one, is replaced by an empty
// string and never reaches the view.
bool isWebAddress(const QString& address)
{
    return address.startsWith(u"http://", Qt::CaseInsensitive)
        || address.startsWith(u"https://", Qt::CaseInsensitive);
}

// A missing or unreadable role is a plain member.
int parsedRole(const QJsonValue& value)
{
    // The role may come as a JSON number or as text, so 2 and "2" both give 2, while "abc" gives
    // 3.
    if (value.isDouble()) {
        return value.toInt();
    }
    bool ok = false;
    const int role = value.toString().toInt(&ok);
    return ok ? role : 3;
}

} // namespace

MessageListModel::MessageListModel(const AppI18n& i18n, const Clock& clock, QObject* parent)
    : QAbstractListModel(parent)
    , m_i18n(i18n)
    , m_clock(clock)
{
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> MessageListModel::roleNames() const
{
    // Only the row as one value is named: a list making a row walks every named role for
    // the row's required properties, and the chat page's rows take the one value.
    return { { RowRole, "row" } };
}

// Names for the single-value roles that roleNames() leaves out. data() answers these roles all the
// same; the row role itself is not listed here.
QHash<int, QByteArray> MessageListModel::eachRoleNames()
{
    return {
        { KeyRole, "key" },
        { FormRole, "form" },
        { TypeRole, "type" },
        { MineRole, "mine" },
        { SenderNameRole, "senderName" },
        { AvatarRole, "avatar" },
        { TimeRole, "time" },
        { DividerRole, "divider" },
        { SystemTextRole, "systemText" },
        { ReeditRole, "reedit" },
        { BodyRole, "body" },
        { LinksRole, "links" },
        { QuoteRole, "quote" },
        { BoxLabelRole, "boxLabel" },
        { StatusRole, "status" },
        { RoleTagRole, "roleTag" },
        { ServerIdRole, "serverId" },
        { PayloadRole, "payload" },
    };
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Row& row = m_rows.at(index.row());
    const Message& m = row.message;
    switch (role) {
    case KeyRole:
        return row.key();
    case FormRole:
        return formOf(m);
    case TypeRole:
        return m.type();
    case MineRole:
        return mine(m);
    case SenderNameRole:
        return outside::shownName(m.fromUserName());
    case AvatarRole:
        return isWebAddress(m.fromUserAvatar()) ? m.fromUserAvatar() : QString();
    case TimeRole:
        return format::timeFormat(m.sendTime(), m_i18n, m_clock.nowMs());
    case DividerRole:
        return row.divider;
    case SystemTextRole:
        return isSystemLine(m) ? systemText(m) : QString();
    case ReeditRole:
        // Only the user's own recalled messages offer the re-edit link, and none do while the
        // user's id is unknown.
        return m.isUndo() == 1 && !m_me.isEmpty() && m.isMine(m_me);
    case BodyRole:
        return row.body.text;
    case LinksRole:
        return row.body.links;
    case QuoteRole:
        return quoteOf(m);
    case BoxLabelRole:
        return boxLabel(m);
    case StatusRole:
        return m.status();
    case RoleTagRole:
        return roleOf(m);
    case ServerIdRole:
        // A message that has no server id yet reads as 0.
        return m.serverId().value_or(0);
    case PayloadRole:
        return payloadOf(m);
    case RowRole:
        return QVariant::fromValue(rowData(row));
    default:
        return {};
    }
}

bool MessageListModel::mine(const Message& m) const
{
    // With no user id set, nothing counts as the user's own, whatever sender a message carries.
    return !m_me.isEmpty() && m.isMine(m_me);
}

// The quoted text travels in the message's ext under "content". Only a text that is still standing
// shows it; other types and system lines answer empty.
QString MessageListModel::quoteOf(const Message& m) const
{
    if (m.type() != u"text" || isSystemLine(m)) {
        return {};
    }
    return text::richToSingleLine(m.ext().value(u"content").toString());
}

// Gathers the values that data() gives role by role, using the same helpers. A rule changed in one
// of the two places has to change in the other, or the same row would read differently depending
// on the role asked.
MessageRowData MessageListModel::rowData(const Row& row) const
{
    const Message& m = row.message;
    MessageRowData out;
    out.key = row.key();
    out.form = formOf(m);
    out.type = m.type();
    out.mine = mine(m);
    out.senderName = outside::shownName(m.fromUserName());
    if (isWebAddress(m.fromUserAvatar())) {
        out.avatar = m.fromUserAvatar();
    }
    out.time = format::timeFormat(m.sendTime(), m_i18n, m_clock.nowMs());
    out.divider = row.divider;
    if (isSystemLine(m)) {
        out.systemText = systemText(m);
    }
    out.body = row.body.text;
    out.links = row.body.links;
    out.quote = quoteOf(m);
    out.boxLabel = boxLabel(m);
    out.status = m.status();
    out.roleTag = roleOf(m);
    out.payload = payloadOf(m);
    return out;
}

QString MessageListModel::systemText(const Message& m) const
{
    // A recalled message never shows what it said, whoever sent it.
    if (m.isUndo() == 1) {
        return m_i18n.t(QStringLiteral("message.undoMsged"));
    }
    return text::richToPlainText(m.content());
}

QString MessageListModel::boxLabel(const Message& m) const
{
    // The same types as in formOf() apart from text, which needs no label. A new type has to be
    // added to both lists, or the bubble and its label would disagree on whether it is supported.
    static const QStringList shown { QStringLiteral("image"), QStringLiteral("emoji"),
        QStringLiteral("voice"), QStringLiteral("video"), QStringLiteral("file"),
        QStringLiteral("location"), QStringLiteral("contact"), QStringLiteral("webrtc"),
        QStringLiteral("tunora"), QStringLiteral("news") };
    if (m.type() == u"text" || isSystemLine(m)) {
        return QString();
    }
    const auto t = [this](const QString& key) { return m_i18n.t(key); };
    if (shown.contains(m.type())) {
        return ConversationRules::preview(t, m.type());
    }
    return t(MessageActions::unsupportedKeyOf(m.type()));
}

QString MessageListModel::formOf(const Message& m)
{
    static const QStringList own { QStringLiteral("text"), QStringLiteral("image"),
        QStringLiteral("emoji"), QStringLiteral("video"), QStringLiteral("voice"),
        QStringLiteral("file"), QStringLiteral("location"), QStringLiteral("contact"),
        QStringLiteral("webrtc"), QStringLiteral("tunora"), QStringLiteral("news") };
    // This test comes first: a recalled image still has the type "image" but must take the form
    // "system". A type not in the list takes the form "unsupported".
    if (isSystemLine(m)) {
        return QStringLiteral("system");
    }
    return own.contains(m.type()) ? m.type() : QStringLiteral("unsupported");
}

// The map's keys depend on the form, and the view reads those belonging to the form it draws. Text
// and system rows get an empty map, since their content goes through the body and the system text.
QVariantMap MessageListModel::payloadOf(const Message& m) const
{
    const QString form = formOf(m);
    const auto key = [](const char* name) { return QString::fromLatin1(name); };
    if (form == u"image") {
        const ImagePayload p = imagePayloadOf(m, m_me);
        return { { key("url"), p.url }, { key("fixMode"), p.fixMode }, { key("width"), p.width },
            { key("height"), p.height } };
    }
    if (form == u"emoji") {
        return { { key("url"), mediaUrlOf(m, m_me) } };
    }
    if (form == u"video") {
        const VideoPayload p = videoPayloadOf(m, m_me);
        return { { key("url"), p.url }, { key("poster"), p.poster },
            { key("duration"), p.duration },
            { key("durationText"), p.duration > 0 ? format::durationText(p.duration) : QString() },
            { key("width"), p.width }, { key("height"), p.height } };
    }
    if (form == u"voice") {
        const VoicePayload p = voicePayloadOf(m, m_me);
        return { { key("url"), p.url }, { key("duration"), p.duration } };
    }
    if (form == u"file") {
        const FilePayload p = filePayloadOf(m, m_me);
        // A nameless file gets the translated word for a file, a named one may be twice as long as
        // an ordinary shown name, and a size below 1 shows nothing.
        return { { key("url"), p.url },
            { key("name"),
                p.name.isEmpty() ? m_i18n.t(key("common.file"))
                                 : outside::shownName(p.name, outside::kNameLength * 2) },
            { key("size"), p.size < 1 ? QString() : format::fileSize(p.size) },
            { key("badge"), BubbleLayout::badgeText(p.extension) },
            { key("badgeColor"), BubbleLayout::badgeColor(p.extension) } };
    }
    if (form == u"location") {
        const LocationPayload p = locationPayloadOf(m);
        return { { key("title"), outside::shownName(p.text) },
            { key("address"), outside::shownName(p.address) } };
    }
    if (form == u"contact") {
        const ContactPayload p = contactPayloadOf(m);
        return { { key("name"), outside::shownName(p.displayName) }, { key("avatar"), p.avatar } };
    }
    if (form == u"webrtc") {
        const CallPayload p = callPayloadOf(m);
        return { { key("text"), p.text }, { key("video"), p.type == 1 } };
    }
    if (form == u"tunora") {
        const MusicCard card = musicCardOf(m);
        const QString title = m_i18n.t(key("tunora.title"));
        return { { key("name"), card.name.isEmpty() ? title : card.name },
            { key("singer"), card.singer }, { key("cover"), webUrlOrEmpty(card.cover) },
            { key("footer"), title } };
    }
    if (form == u"news") {
        const NewsCard card = newsCardOf(m);
        const QString title = m_i18n.t(key("news.title"));
        // Source and time are each optional. Joining a list puts the separator only between parts
        // that exist: with an unknown source the line is just the time, and with neither it is
        // empty.
        QStringList meta;
        if (const std::optional<NewsFeed> feed = newsFeedByKey(card.source)) {
            meta << m_i18n.t(feed->nameKey);
        }
        if (card.published) {
            meta << format::timeFormat(
                card.published->toMSecsSinceEpoch(), m_i18n, m_clock.nowMs());
        }
        return { { key("title"), card.title.isEmpty() ? title : card.title },
            { key("meta"), meta.join(QStringLiteral(" · ")) },
            { key("image"), webUrlOrEmpty(card.image) }, { key("footer"), title } };
    }
    if (form == u"unsupported") {
        return { { key("text"), m_i18n.t(MessageActions::unsupportedKeyOf(m.type())) } };
    }
    return {};
}

int MessageListModel::roleOf(const Message& m) const
{
    // The local mark first, else the rank the server stamped on the message.
    for (const QJsonValue& role : { m.extra().value(u"role"), m.ext().value(u"role") }) {
        // Null counts as absent, so a null local mark falls through to the server's rank. The
        // first value present decides, even if it cannot be read and so becomes 3.
        if (!role.isUndefined() && !role.isNull()) {
            return parsedRole(role);
        }
    }
    return 3;
}

MessageListModel::Body MessageListModel::shownBody(const Message& m)
{
    // A recalled text keeps its content in the store (for the re-edit link), never on screen.
    return m.type() == u"text" && m.isUndo() != 1 ? bodyOf(m.content()) : Body {};
}

// Answers in one of two formats, told apart by the flag: plain text with false, or markup with
// true when at least one link was found. The view must not treat the plain kind as markup, because
// nothing in it is escaped.
MessageListModel::Body MessageListModel::bodyOf(const QString& content)
{
    const QString plain = text::richToPlainText(content);
    const QList<text::EmojiSegment> pieces = text::parseEmojiSegments(plain);
    // The pattern is run only when the first check says a link is possible.
    if (!text::mayHoldLink(plain) || !text::linkPattern().match(plain).hasMatch()) {
        QString joined;
        for (const text::EmojiSegment& piece : pieces) {
            joined += piece.text;
        }
        return { joined, false };
    }
    QString out;
    for (const text::EmojiSegment& piece : pieces) {
        // Emoji pieces are passed over whole, so link detection looks only at the text between
        // them.
        if (piece.isEmoji()) {
            out += piece.text.toHtmlEscaped();
            continue;
        }
        for (const text::LinkSegment& part : text::parseLinkSegments(piece.text)) {
            if (!part.isLink()) {
                // All message text is escaped on its way into the markup; otherwise a typed "<b>"
                // would be taken as a tag instead of being shown.
                out += part.text.toHtmlEscaped();
                continue;
            }
            // A blocked address stays a link but is drawn in red instead of blue.
            const QString color = text::linkSafetyOf(part.url) == text::LinkSafety::blocked
                ? QStringLiteral("#e0533f")
                : QStringLiteral("#2f6fd6");
            // The three values go in with a single arg() call, which fills all places in one pass.
            // With chained calls an address containing "%3D" would have its "%3" taken for the
            // third place. Escaping also covers double quotes, so an address cannot end the href
            // early.
            out += QStringLiteral("<a href=\"%1\" style=\"color:%2;text-decoration:none\">%3</a>")
                       .arg(part.url.toHtmlEscaped(), color, part.text.toHtmlEscaped());
        }
    }
    // Line breaks survive the markup.
    out.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    return { out, true };
}

// Works in stages: build the wanted rows, remove what is no longer wanted, then walk the wanted
// rows from the top and insert, move or update. After step i the first i + 1 rows match the wanted
// ones. Each structural change sits between its begin and end call, as the model contract
// requires. Keys must be distinct within a window.
void MessageListModel::setWindow(const QList<Message>& oldestFirst, bool hasMore)
{
    // The wanted rows, newest first, each with the divider that stands above it.
    QList<Row> wanted;
    wanted.reserve(oldestFirst.size());
    const QList<ChatItem> items
        = MessageActions::buildChatItems(oldestFirst, hasMore, m_i18n, m_clock.nowMs());
    for (const ChatItem& item : items) {
        if (item.isTime()) {
            // In newest-first order a time entry comes after the message it stands above. From m3,
            // m2, "10:00", m1 the label goes to m2. A time entry ahead of every message has no row
            // to belong to and is dropped.
            if (!wanted.isEmpty()) {
                wanted.last().divider = item.label;
            }
            continue;
        }
        // The body stays empty for now; it is parsed further down, only for rows that turn out to
        // be new or changed.
        wanted.append(Row { item.message, {}, {} });
    }

    const int before = int(m_rows.size());
    QSet<qint64> wantedKeys;
    wantedKeys.reserve(wanted.size());
    for (const Row& r : wanted) {
        wantedKeys.insert(r.key());
    }

    // Rows that left the window, removed in runs from the end.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (wantedKeys.contains(m_rows[i].key())) {
            --i;
            continue;
        }
        // Stretches the run upwards over neighbours that must go too. With keys 9, 8, 7, 6 and
        // only 9 and 6 wanted, i stops at 2, first reaches 1, rows 1 to 2 go in one removal, and
        // the walk goes on at 0. Going from the end keeps the lower indexes valid.
        int first = i;
        while (first > 0 && !wantedKeys.contains(m_rows[first - 1].key())) {
            --first;
        }
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Taken after the removals, so each key in here is also a wanted one.
    QSet<qint64> present;
    present.reserve(m_rows.size());
    for (const Row& r : std::as_const(m_rows)) {
        present.insert(r.key());
    }

    for (int i = 0; i < wanted.size(); ++i) {
        Row& want = wanted[i];
        if (!present.contains(want.key())) {
            // A run of new rows goes in at once.
            int last = i;
            while (last + 1 < wanted.size() && !present.contains(wanted[last + 1].key())) {
                ++last;
            }
            // Rows above i are already in place, so the wanted index is also the index to insert
            // at. The range must be announced before the list changes.
            beginInsertRows({}, i, last);
            for (int j = i; j <= last; ++j) {
                wanted[j].body = shownBody(wanted[j].message);
                present.insert(wanted[j].key());
                m_rows.insert(j, wanted[j]);
            }
            endInsertRows();
            // The whole run is done; the loop's own step moves on to the row after it.
            i = last;
            continue;
        }
        if (m_rows[i].key() != want.key()) {
            // The row moved (its send time changed when it settled): bring it here.
            int from = i + 1;
            // The search needs no end test: the key is known to be present, and the rows above i
            // hold other keys, so it must lie below.
            while (m_rows[from].key() != want.key()) {
                ++from;
            }
            // The row always moves upwards, so the destination given to beginMoveRows is the same
            // index that move() takes. For a downward move the two would differ by one.
            beginMoveRows({}, from, from, {}, i);
            m_rows.move(from, i);
            endMoveRows();
        }
        Row& have = m_rows[i];
        // An unchanged row sends no signal, so setting the same window again causes no redraw.
        if (have.message == want.message && have.divider == want.divider) {
            continue;
        }
        // Only these three fields decide the body. A change of status alone, for example, keeps
        // the parsed text and its links.
        if (have.message.content() != want.message.content()
            || have.message.type() != want.message.type()
            || have.message.isUndo() != want.message.isUndo()) {
            have.body = shownBody(want.message);
        }
        have.message = want.message;
        have.divider = want.divider;
        const QModelIndex at = index(i);
        // No roles are named, which means all of them: the single row value the view reads depends
        // on every field.
        Q_EMIT dataChanged(at, at);
    }
    // Sent once at the end and only if the total differs; one row leaving while another enters
    // stays silent.
    if (before != m_rows.size()) {
        Q_EMIT countChanged();
    }
}

} // namespace vt
