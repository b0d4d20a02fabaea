// The message row's layout pass: where each part goes and what it shows, from the message.

#include "core/ui/net_image.h"
#include "core/ui/row_parts.h"
#include "features/chat/message_row_item.h"

#include <QtMath>

#include <algorithm>

namespace vt {

namespace {

// The bubble file of a media or card kind; text rows and system lines, most rows, have none.
QString kindFileOf(const QString& form)
{
    if (form == u"text" || form == u"system") {
        return {};
    }
    if (form == u"image") {
        return QStringLiteral("ImageBubble.qml");
    }
    if (form == u"emoji") {
        return QStringLiteral("StickerBubble.qml");
    }
    if (form == u"video") {
        return QStringLiteral("VideoBubble.qml");
    }
    if (form == u"voice") {
        return QStringLiteral("VoiceBubble.qml");
    }
    if (form == u"file") {
        return QStringLiteral("FileBubble.qml");
    }
    if (form == u"location") {
        return QStringLiteral("LocationBubble.qml");
    }
    if (form == u"contact") {
        return QStringLiteral("ContactBubble.qml");
    }
    if (form == u"webrtc") {
        return QStringLiteral("CallBubble.qml");
    }
    if (form == u"tunora") {
        return QStringLiteral("MusicCardBubble.qml");
    }
    if (form == u"news") {
        return QStringLiteral("NewsCardBubble.qml");
    }
    return QStringLiteral("UnsupportedBubble.qml");
}

qreal realOf(const QObject* item, const char* name)
{
    return item->property(name).toReal();
}

} // namespace

void MessageRowItem::syncKind()
{
    const MessageRowData& d = m_values->data();
    const QString file = kindFileOf(d.form);
    if (file != m_kindFile) {
        if (m_kind) {
            // Gone from the frame now, though deleted later.
            m_kind->setVisible(false);
            m_kind->setParentItem(nullptr);
            m_kind->deleteLater();
        }
        m_kind = nullptr;
        m_kindFile = file;
    }
    if (file.isEmpty()) {
        return;
    }
    // What the kind reads of the row.
    QVariantMap values { { QStringLiteral("payload"), d.payload },
        { QStringLiteral("unit"), unit() } };
    if (d.form == u"image" || d.form == u"video") {
        values.insert(QStringLiteral("windowWidth"), width());
    } else if (d.form == u"voice") {
        values.insert(QStringLiteral("mine"), d.mine);
        values.insert(QStringLiteral("playingUrl"), m_playingVoice);
    } else if (d.form == u"location") {
        values.insert(QStringLiteral("maxWidth"), maxBubble());
    } else if (d.form != u"emoji" && d.form != u"file" && d.form != u"contact"
        && d.form != u"tunora" && d.form != u"news") {
        // A call, or a kind this version does not know.
        values.insert(QStringLiteral("mine"), d.mine);
    }
    if (!m_kind) {
        m_kind = rowparts::make(
            this, parts()->bubble(), QStringLiteral("qrc:/qt/qml/Vantorell/Chat/") + file, values);
        if (!m_kind) {
            return;
        }
        connect(m_kind, &QQuickItem::widthChanged, this, &MessageRowItem::partResized);
        connect(m_kind, &QQuickItem::heightChanged, this, &MessageRowItem::partResized);
        // Not every bubble has a tap of its own; its tap is the row's.
        if (m_kind->metaObject()->indexOfSignal("tapped()") >= 0) {
            connect(m_kind, SIGNAL(tapped()), this, SIGNAL(contentTapped()));
        }
        return;
    }
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        follow(m_kind, it.key().toUtf8().constData(), it.value());
    }
}

void MessageRowItem::layout()
{
    const RowParts& p = *parts();
    QQuickItem* text = p.body();
    if (text == nullptr || !isComponentComplete()) {
        return;
    }
    QQuickItem* picture = p.picture();
    QQuickItem* senderLine = p.title();
    QQuickItem* senderTime = p.corner();
    QQuickItem* bubble = p.bubble();
    const MessageRowData& d = m_values->data();
    const qreal u = unit();
    const qreal w = width();
    const RowPalette& colours = palette();
    const bool system = d.form == u"system";
    const bool isText = d.form == u"text";
    const bool tail = d.type == u"text" || d.type == u"voice" || d.type == u"webrtc";
    const qreal widest = maxBubble();

    // The time line above the row.
    QQuickItem* line = showRowPart(m_timeLine, "RowDivider.qml", !d.divider.isEmpty());
    const qreal lineHeight = line != nullptr ? line->height() : 0;

    // A recalled or event message: its centred line only.
    const bool other = !system && !d.mine;
    if (QQuickItem* systemLine = showRowPart(m_systemLine, "RowSystemLine.qml", system)) {
        systemLine->setY(lineHeight);
    }
    m_message->setVisible(!system);
    syncKind();
    if (system) {
        showRowPart(m_tag, "RowRoleTag.qml", false);
        showRowPart(m_quotePart, "RowQuote.qml", false);
        showRowPart(m_mark, "RowStatusMark.qml", false);
        showRowPart(m_dot, "RowPresenceDot.qml", false);
        setText(text, QString());
        m_message->setHeight(0);
        if (m_drawn.shown) {
            m_drawn.shown = false;
            update();
        }
        setImplicitHeight(lineHeight + (m_systemLine ? m_systemLine->height() : 0));
        return;
    }

    // The avatar on the sender's side.
    const qreal edge = 80 * u;
    picture->setPosition(QPointF(d.mine ? w - 30 * u - 80 * u : 30 * u, 20 * u));
    picture->setSize(QSizeF(edge, edge));
    m_drawn.avatar = QRectF(picture->position(), picture->size());
    m_drawn.avatarRadius = m_circleAvatar ? edge / 2 : colours.radiusMedium * u;
    m_drawn.avatarColor = colours.border;
    if (!m_pictureSet || m_pictureAddress != d.avatar) {
        m_pictureAddress = d.avatar;
        m_pictureSet = true;
        picture->setProperty("source", QUrl(NetImage::source(d.avatar)));
    }
    pictureStatusChanged();
    const qreal person = edge * 0.6;
    m_drawn.personBox = QRectF(rowparts::centre(edge) - rowparts::centre(person),
        rowparts::centre(edge) - rowparts::centre(person), person, person);
    m_drawn.personColor = colours.textSecondary;

    // The sender's header on other people's rows: the owner or manager tag, the name and the
    // time.
    QQuickItem* tag = showRowPart(m_tag, "RowRoleTag.qml", other && d.roleTag < 3, m_content);
    const qreal tagRoom = tag != nullptr ? tag->width() + 6 * u : 0;
    qreal headerWidth = 0;
    qreal headerHeight = 0;
    senderLine->setVisible(!d.mine);
    senderTime->setVisible(!d.mine);
    // The name is laid out once at its natural width, and again cut short only when longer
    // than its room: a Text asked for its natural width while given one lays out twice from
    // then on.
    if (m_senderCut) {
        setText(senderLine, QString());
        senderLine->resetWidth();
        m_senderCut = false;
    }
    setText(senderLine, d.mine ? QString() : d.senderName + QStringLiteral("  "));
    if (senderLine->width() > widest * 0.7) {
        senderLine->setWidth(widest * 0.7);
        m_senderCut = true;
    }
    setText(senderTime, d.mine ? QString() : d.time);
    if (!d.mine) {
        // The time has no width of its own set: its width is its natural one, and asking
        // for that by name would lay it out again.
        headerWidth = tagRoom + senderLine->width() + 6 * u + senderTime->width();
        headerHeight = std::max(senderLine->height(), tag != nullptr ? tag->height() : 0);
        senderLine->setPosition(QPointF(tagRoom, 0));
        senderTime->setPosition(QPointF(senderLine->x() + senderLine->width() + 6 * u,
            senderLine->y() + senderLine->baselineOffset() - senderTime->baselineOffset()));
        if (tag != nullptr) {
            tag->setY(rowparts::centre(headerHeight) - rowparts::centre(tag->height()));
        }
    }

    // The bubble: plain text is laid out once at the widest a bubble allows and the bubble
    // takes the width of its longest line; markup reports no line width of its own, so it
    // keeps its natural width. Right-aligned (RTL) text is moved left by the room it leaves.
    QQuickItem* kind = m_kind;
    text->setVisible(isText);
    qreal bubbleWidth = 0;
    qreal bubbleHeight = 0;
    if (isText) {
        const qreal textWidest = widest - 36 * u;
        follow(text, "textFormat", int(d.links ? Qt::RichText : Qt::PlainText));
        text->setWidth(textWidest);
        setText(text, d.body);
        if (d.links) {
            // Markup takes its natural width, which a text of a set width measures apart
            // from its wrapped lines.
            text->setWidth(std::min(text->implicitWidth(), textWidest));
        }
        const qreal lineWidth = realOf(text, "contentWidth");
        const bool right
            = text->property("effectiveHorizontalAlignment").toInt() == int(Qt::AlignRight);
        text->setPosition(QPointF(18 * u - (right ? text->width() - lineWidth : 0), 10 * u));
        bubbleWidth = std::min(widest, (d.links ? text->width() : lineWidth) + 36 * u);
        bubbleHeight = text->height() + 20 * u;
    } else {
        setText(text, QString());
        bubbleWidth = kind != nullptr ? kind->width() : 0;
        bubbleHeight = kind != nullptr ? kind->height() : 0;
    }
    const qreal tailRoom = tail ? 14 * u : 0;

    // The quote under a reply.
    QQuickItem* quoted
        = showRowPart(m_quotePart, "RowQuote.qml", isText && !d.quote.isEmpty(), m_content);

    // The content's box beside the avatar: header, bubble and quote.
    const qreal side = 30 * u + 80 * u + 20 * u;
    const qreal contentWidth = std::min(widest + 14 * u,
        std::max({ bubbleWidth + tailRoom, headerWidth, quoted != nullptr ? quoted->width() : 0 }));
    const qreal bubbleX = d.mine ? contentWidth - bubbleWidth - tailRoom : tailRoom;
    const qreal bubbleY = !d.mine ? headerHeight + 6 * u : 0;
    bubble->setPosition(QPointF(bubbleX, bubbleY));
    bubble->setSize(QSizeF(bubbleWidth, bubbleHeight));
    follow(bubble, "radius", colours.radiusSmall * u);
    const QColor bubbleColor = d.mine ? colours.bubbleMine : colours.bubbleTheirs;
    follow(bubble, "color", isText ? bubbleColor : QColor(Qt::transparent));

    // Half of a turned square beside the bubble, on the sender's side.
    m_drawn.tail = tail;
    if (tail) {
        const qreal tailHeight = 26 * u;
        m_drawn.tailBox = QRectF(d.mine ? bubbleX + bubbleWidth : 0,
            bubbleY + (d.type == u"text" ? 12 * u : (bubbleHeight - tailHeight) / 2), 14 * u,
            tailHeight);
        m_drawn.tailRight = d.mine;
        m_drawn.tailColor = bubbleColor;
    }

    qreal contentHeight = bubbleY + bubbleHeight;
    if (quoted != nullptr) {
        quoted->setPosition(
            QPointF(d.mine ? contentWidth - quoted->width() : 0, bubbleY + bubbleHeight + 6 * u));
        contentHeight = quoted->y() + quoted->height();
    }
    m_content->setPosition(QPointF(d.mine ? w - side - contentWidth : side, 20 * u));
    m_content->setSize(QSizeF(contentWidth, contentHeight));

    const qreal messageHeight = std::max(88 * u, contentHeight) + 40 * u;
    m_message->setPosition(QPointF(0, lineHeight));
    m_message->setSize(QSizeF(w, messageHeight));
    m_drawn.shown = true;
    m_drawn.message = m_message->position();
    m_drawn.content = m_content->position();
    update();

    // The sending mark beside the user's own bubble, else the presence dot on someone else's
    // avatar.
    if (QQuickItem* mark
        = showRowPart(m_mark, "RowStatusMark.qml", d.mine && d.status != u"sent", m_message)) {
        mark->setPosition(QPointF(m_content->x() - 12 * u - mark->width(),
            m_content->y() + bubbleY + (bubbleHeight - mark->height()) / 2));
    }
    if (QQuickItem* dot = showRowPart(m_dot, "RowPresenceDot.qml", other && m_online, m_message)) {
        dot->setPosition(
            QPointF(picture->x() + 88 * u - dot->width(), picture->y() + 88 * u - dot->height()));
    }

    setImplicitHeight(lineHeight + messageHeight);
}

} // namespace vt
