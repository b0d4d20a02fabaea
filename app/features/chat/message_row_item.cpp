#include "features/chat/message_row_item.h"

#include "core/ui/row_parts.h"

#include <QQuickWindow>

#include <algorithm>

namespace vt {

MessageRowItem::MessageRowItem(QQuickItem* parent)
    : PaintedRow(QStringLiteral("qrc:/qt/qml/Vantorell/Chat/"), false, parent)
    , m_values(new MessageRowValues(this))
{
    setFlag(ItemHasContents);
    connect(m_values, &MessageRowValues::changed, this, [this] {
        relayout();
        Q_EMIT messageChanged();
    });
    // The boxes every row shows, made here: rows are many, and an item made by the QML
    // engine costs several times one made directly.
    m_message = new QQuickItem(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_content = new QQuickItem(m_message);
    m_content->setObjectName(QStringLiteral("content"));
}

void MessageRowItem::setRow(const QVariant& row)
{
    if (row.metaType() != QMetaType::fromType<MessageRowData>()) {
        qWarning("MessageRowFrame: a row takes a MessageRowData");
        return;
    }
    const auto& d = *static_cast<const MessageRowData*>(row.constData());
    const bool newKey = m_values->data().key != d.key;
    m_values->setData(d);
    m_row = row;
    if (newKey) {
        followReedit();
    }
    fillTexts();
    Q_EMIT rowChanged();
}

void MessageRowItem::setHub(MessageRowHub* hub)
{
    if (m_hub == hub) {
        return;
    }
    if (m_hub) {
        disconnect(m_hub, nullptr, this, nullptr);
    }
    const bool first = m_hub.isNull();
    m_hub = hub;
    if (hub != nullptr) {
        connect(hub, &MessageRowHub::changed, this, &MessageRowItem::followHub);
        connect(hub, &MessageRowHub::reeditChanged, this, &MessageRowItem::followReedit);
        if (first) {
            // The row's requests go to the page with the row's number.
            connect(this, &MessageRowItem::linkActivated, this, [this](const QString& link) {
                if (m_hub) {
                    Q_EMIT m_hub->linkActivated(link);
                }
            });
            const auto forward = [this](void (MessageRowHub::*signal)(int)) {
                return [this, signal] {
                    if (m_hub) {
                        Q_EMIT(m_hub->*signal)(m_index);
                    }
                };
            };
            connect(
                this, &MessageRowItem::contentTapped, this, forward(&MessageRowHub::contentTapped));
            connect(
                this, &MessageRowItem::avatarTapped, this, forward(&MessageRowHub::avatarTapped));
            connect(this, &MessageRowItem::resendRequested, this,
                forward(&MessageRowHub::resendRequested));
            connect(this, &MessageRowItem::reeditRequested, this,
                forward(&MessageRowHub::reeditRequested));
        }
        followHub();
        followReedit();
        fillTexts();
    }
    Q_EMIT hubChanged();
}

void MessageRowItem::followHub()
{
    if (!m_hub) {
        return;
    }
    setUnit(m_hub->unit());
    setDesktopType(m_hub->desktopType());
    setWidth(m_hub->rowWidth());
    setCircleAvatar(m_hub->circleAvatar());
    setOnline(m_hub->online());
    setPlayingVoice(m_hub->playingVoice());
}

void MessageRowItem::followReedit()
{
    setReeditShown(m_hub && m_hub->reeditable(key()));
}

#define VT_ROW_SETTER(Setter, member, Type, signal)                                                \
    void MessageRowItem::Setter(Type value)                                                        \
    {                                                                                              \
        if (member == value) {                                                                     \
            return;                                                                                \
        }                                                                                          \
        member = value;                                                                            \
        relayout();                                                                                \
        Q_EMIT signal();                                                                           \
    }

VT_ROW_SETTER(setCircleAvatar, m_circleAvatar, bool, circleAvatarChanged)
VT_ROW_SETTER(setOnline, m_online, bool, onlineChanged)
VT_ROW_SETTER(setPlayingVoice, m_playingVoice, const QString&, playingVoiceChanged)

#undef VT_ROW_SETTER

// Nothing drawn follows these: the parts that read them bind to them.
void MessageRowItem::setIndex(int index)
{
    if (m_index != index) {
        m_index = index;
        Q_EMIT indexChanged();
    }
}

void MessageRowItem::setReeditShown(bool shown)
{
    if (m_reeditShown != shown) {
        m_reeditShown = shown;
        Q_EMIT reeditShownChanged();
    }
}

void MessageRowItem::unitSet()
{
    applyFonts();
}

qreal MessageRowItem::maxBubble() const
{
    return std::max(80.0, width() - 260 * unit());
}

bool MessageRowItem::onMessage(QPointF scenePoint) const
{
    return !isSystem() && m_message->contains(m_message->mapFromScene(scenePoint));
}

bool MessageRowItem::onAvatar(QPointF scenePoint) const
{
    QQuickItem* picture = parts()->picture();
    return !isSystem() && picture != nullptr
        && picture->contains(picture->mapFromScene(scenePoint));
}

QString MessageRowItem::linkAt(QPointF scenePoint) const
{
    QQuickItem* text = parts()->body();
    const MessageRowData& d = m_values->data();
    if (!d.links || d.form != u"text" || text == nullptr) {
        return {};
    }
    const QPointF at = text->mapFromScene(scenePoint);
    if (!text->contains(at)) {
        return {};
    }
    QString link;
    QMetaObject::invokeMethod(
        text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, at.x()), Q_ARG(qreal, at.y()));
    return link;
}

void MessageRowItem::partResized()
{
    relayout();
}

// The declared parts into their boxes: the picture in the message, over the backdrop the
// frame draws; the sender's line, its time and the bubble in the content; the text in the
// bubble. Done before they complete, as the row's file would have nested them.
void MessageRowItem::placeParts()
{
    const RowParts& p = *parts();
    if (p.picture() == nullptr || p.picture()->parentItem() == m_message) {
        return;
    }
    p.picture()->setParentItem(m_message);
    for (QQuickItem* part : { p.title(), p.corner(), p.bubble() }) {
        part->setParentItem(m_content);
    }
    p.body()->setParentItem(p.bubble());
}

// Set as soon as the unit is known: while the row is being made this comes before its texts
// complete, so setting a font costs them no layout.
void MessageRowItem::applyFonts()
{
    const RowParts& p = *parts();
    if (p.body() == nullptr) {
        return;
    }
    if (!fontsDue()) {
        return;
    }
    const RowPalette& colours = palette();
    rowparts::setPixelSize(p.title(), typeSize(colours.fontSmall));
    rowparts::setPixelSize(p.corner(), typeSize(colours.fontCaption));
    rowparts::setPixelSize(p.body(), typeSize(colours.fontSubhead));
    p.title()->setProperty("color", colours.textTertiary);
    p.corner()->setProperty("color", colours.textPlaceholder);
    p.body()->setProperty("color", colours.text);
}

// A list's row is given its message and the page's values before its texts complete. A text
// completed empty is laid out for nothing and again once filled; given its text now, it is
// laid out once, as it completes, and the layout's own setting of it changes nothing.
void MessageRowItem::fillTexts()
{
    const RowParts& p = *parts();
    if (isComponentComplete() || !m_row.isValid() || !m_hub || p.body() == nullptr) {
        return;
    }
    placeParts();
    const MessageRowData& d = m_values->data();
    setText(p.title(), d.mine ? QString() : d.senderName + QStringLiteral("  "));
    setText(p.corner(), d.mine ? QString() : d.time);
    if (d.form == u"text") {
        p.body()->setProperty("textFormat", int(d.links ? Qt::RichText : Qt::PlainText));
        p.body()->setWidth(maxBubble() - 36 * unit());
        setText(p.body(), d.body);
    }
}

void MessageRowItem::componentComplete()
{
    PaintedRow::componentComplete();
    const RowParts& p = *parts();
    Q_ASSERT(p.picture() && p.title() && p.corner() && p.bubble() && p.body());
    placeParts();
    applyFonts();
    connect(p.body(), SIGNAL(linkActivated(QString)), this, SIGNAL(linkActivated(QString)));
    // Laid out now: the list reads the row's height as soon as it is made.
    layout();
}

void MessageRowItem::pictureStatusChanged()
{
    // The picture shows over the placeholder once there; until then it draws nothing.
    const bool person = !pictureReady();
    if (m_drawn.person != person) {
        m_drawn.person = person;
        update();
    }
}

void MessageRowItem::updatePolish()
{
    layout();
}

void MessageRowItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemDevicePixelRatioHasChanged) {
        update();
    }
}

QSGNode* MessageRowItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData* /*data*/)
{
    return paintMessageRow(window(), old, m_drawn);
}

QQuickItem* MessageRowItem::showRowPart(
    QPointer<QQuickItem>& slot, const char* file, bool shown, QQuickItem* parentItem)
{
    const bool made = !slot.isNull();
    QQuickItem* item = showPart(slot, file, shown,
        { { QStringLiteral("row"), QVariant::fromValue<QObject*>(this) } }, parentItem);
    if (item != nullptr && !made) {
        // Its size follows its own texts.
        connect(item, &QQuickItem::widthChanged, this, &MessageRowItem::partResized);
        connect(item, &QQuickItem::heightChanged, this, &MessageRowItem::partResized);
    }
    return item;
}

} // namespace vt
