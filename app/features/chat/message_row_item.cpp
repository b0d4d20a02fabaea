#include "features/chat/message_row_item.h"

#include "core/ui/kit_icon.h"
#include "core/ui/net_image.h"
#include "core/ui/row_parts.h"
#include "features/chat/chat_message_actions.h"
#include "features/chat/message_list_model.h"

#include <QColor>
#include <QMetaMethod>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGClipNode>
#include <QSGImageNode>
#include <QSGTransformNode>
#include <QtMath>
#include <private/qquickimage_p.h>
#include <private/qquickimagebase_p.h>
#include <private/qquickitem_p.h>
#include <private/qquickrectangle_p.h>
#include <private/qquicktext_p.h>
#include <private/qsgadaptationlayer_p.h>
#include <private/qsgcontext_p.h>

#include <algorithm>
#include <cmath>

namespace vt {

namespace {

// The Theme tokens a row uses. Theme's values are fixed, so they are read once.
struct MessagePalette {
    QColor border;
    QColor text;
    QColor textSecondary;
    QColor textTertiary;
    QColor textPlaceholder;
    QColor bubbleMine;
    QColor bubbleTheirs;
    qreal radiusSmall = 8;
    qreal radiusMedium = 10;
    qreal fontSmall = 24;
    qreal fontCaption = 22;
    qreal fontSubhead = 30;
};

const MessagePalette& paletteOf(QQmlEngine* engine)
{
    static MessagePalette palette;
    static bool read = false;
    if (!read && engine != nullptr) {
        if (QObject* theme = rowparts::theme(engine)) {
            const auto color
                = [theme](const char* name) { return theme->property(name).value<QColor>(); };
            palette.border = color("border");
            palette.text = color("text");
            palette.textSecondary = color("textSecondary");
            palette.textTertiary = color("textTertiary");
            palette.textPlaceholder = color("textPlaceholder");
            palette.bubbleMine = color("bubbleMine");
            palette.bubbleTheirs = color("bubbleTheirs");
            palette.radiusSmall = theme->property("rpxRadiusSmall").toReal();
            palette.radiusMedium = theme->property("rpxRadiusMedium").toReal();
            palette.fontSmall = theme->property("rpxFontSizeSmall").toReal();
            palette.fontCaption = theme->property("rpxFontSizeCaption").toReal();
            palette.fontSubhead = theme->property("rpxFontSizeSubhead").toReal();
            read = true;
        }
    }
    return palette;
}

const QString kParts = QStringLiteral("qrc:/qt/qml/Vantorell/Chat/");

// Sets a property only when it changes: a part's own bindings follow it.
void follow(QObject* part, const char* name, const QVariant& value)
{
    if (part->property(name) != value) {
        part->setProperty(name, value);
    }
}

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

// An item's place as the window turns it into its node's matrix.
QMatrix4x4 placeAt(QPointF at)
{
    QMatrix4x4 matrix;
    if (at.x() != 0. || at.y() != 0.) {
        matrix.translate(at.x(), at.y());
    }
    return matrix;
}

void place(QSGTransformNode* node, const QMatrix4x4& matrix)
{
    if (node->matrix() != matrix) {
        node->setMatrix(matrix);
    }
}

// A clip to an item's own box, as an item with `clip` has.
QSGClipNode* clipNode()
{
    auto* clip = new QSGClipNode;
    clip->setIsRectangular(true);
    clip->setGeometry(new QSGGeometry(QSGGeometry::defaultAttributes_Point2D(), 4));
    clip->setFlag(QSGNode::OwnsGeometry);
    return clip;
}

void clipTo(QSGClipNode* clip, QSizeF size)
{
    const QRectF box(QPointF(), size);
    if (clip->clipRect() != box) {
        clip->setClipRect(box);
        QSGGeometry::updateRectGeometry(clip->geometry(), box);
        clip->markDirty(QSGNode::DirtyGeometry);
    }
}

// A Rectangle's node, filled as the Rectangle fills it.
QSGInternalRectangleNode* rectangleNode(QQuickItem* item)
{
    QSGInternalRectangleNode* node
        = QQuickItemPrivate::get(item)->sceneGraphContext()->createInternalRectangleNode();
    node->setPenWidth(0);
    node->setGradientStops({});
    return node;
}

void fill(QSGInternalRectangleNode* node, QSizeF size, const QColor& color, qreal radius,
    bool antialiasing)
{
    node->setRect(QRectF(QPointF(), size));
    node->setColor(color);
    node->setRadius(radius);
    node->setAntialiasing(antialiasing);
    node->update();
}

// The avatar's placeholder as every row shows it: drawn once for the rows of a render thread.
QImage personPicture(QSize pixels, const QColor& color)
{
    thread_local QImage picture;
    thread_local QSize drawnPixels;
    thread_local QRgb drawnColor = 0;
    if (picture.isNull() || drawnPixels != pixels || drawnColor != color.rgba()) {
        picture = KitIcon::picture(KitIcon::namedPath(QStringLiteral("person")), pixels, color, 2);
        drawnPixels = pixels;
        drawnColor = color.rgba();
    }
    return picture;
}

// What a row draws itself: under the message's place, the avatar's backdrop and its
// placeholder; the tail's square turned in its clipped box beside the bubble. Each part
// keeps a transform of its own, as the items' had, so it lands on the same pixels; but a
// clip that cuts nothing and places that only pass a position on are left out: nodes are a
// frame's dearest part to draw, and to take down when the page closes.
class RowNode : public QSGTransformNode {
public:
    explicit RowNode(QQuickItem* row)
    {
        avatarAt = new QSGTransformNode;
        backdrop = rectangleNode(row);
        personAt = new QSGTransformNode;
        appendChildNode(avatarAt);
        avatarAt->appendChildNode(backdrop);
        avatarAt->appendChildNode(personAt);
    }

    QSGTransformNode* avatarAt;
    QSGInternalRectangleNode* backdrop;
    QSGTransformNode* personAt;
    QSGImageNode* person = nullptr;
    QSize personPixels;
    QColor personColor;
    QSGTransformNode* tailAt = nullptr;
    QSGClipNode* tailClip = nullptr;
    QSGTransformNode* squareAt = nullptr;
    QSGInternalRectangleNode* square = nullptr;
};

} // namespace

void MessageRowHub::setActions(ChatMessageActions* actions)
{
    if (m_actions == actions) {
        return;
    }
    disconnect(m_reeditConnection);
    m_actions = actions;
    if (actions != nullptr) {
        m_reeditConnection = connect(
            actions, &ChatMessageActions::reeditKeysChanged, this, &MessageRowHub::reeditChanged);
    }
    Q_EMIT reeditChanged();
}

bool MessageRowHub::reeditable(qint64 key) const
{
    return m_actions && m_actions->reeditRevision() > 0 && m_actions->reeditable(key);
}

MessageRowItem::MessageRowItem(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

QVariant MessageRowItem::row() const
{
    return m_row;
}

void MessageRowItem::setRow(const QVariant& row)
{
    if (row.metaType() != QMetaType::fromType<MessageRowData>()) {
        qWarning("MessageRowFrame: a row takes a MessageRowData");
        return;
    }
    const auto& d = *static_cast<const MessageRowData*>(row.constData());
    const bool newKey = m_key != d.key;
    m_key = d.key;
    setForm(d.form);
    setType(d.type);
    setMine(d.mine);
    setSenderName(d.senderName);
    setAvatar(d.avatar);
    setTime(d.time);
    setDivider(d.divider);
    setSystemText(d.systemText);
    setBody(d.body);
    setLinks(d.links);
    setQuote(d.quote);
    setBoxLabel(d.boxLabel);
    setPayload(d.payload);
    setStatus(d.status);
    setRoleTag(d.roleTag);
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
    setWidth(m_hub->rowWidth());
    setCircleAvatar(m_hub->circleAvatar());
    setOnline(m_hub->online());
    setPlayingVoice(m_hub->playingVoice());
}

void MessageRowItem::followReedit()
{
    setReeditShown(m_hub && m_hub->reeditable(m_key));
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

VT_ROW_SETTER(setForm, m_form, const QString&, formChanged)
VT_ROW_SETTER(setType, m_type, const QString&, typeChanged)
VT_ROW_SETTER(setMine, m_mine, bool, mineChanged)
VT_ROW_SETTER(setSenderName, m_senderName, const QString&, senderNameChanged)
VT_ROW_SETTER(setAvatar, m_avatar, const QString&, avatarChanged)
VT_ROW_SETTER(setTime, m_time, const QString&, timeChanged)
VT_ROW_SETTER(setDivider, m_divider, const QString&, dividerChanged)
VT_ROW_SETTER(setSystemText, m_systemText, const QString&, systemTextChanged)
VT_ROW_SETTER(setBody, m_body, const QString&, bodyChanged)
VT_ROW_SETTER(setLinks, m_links, bool, linksChanged)
VT_ROW_SETTER(setQuote, m_quote, const QString&, quoteChanged)
VT_ROW_SETTER(setPayload, m_payload, const QVariant&, payloadChanged)
VT_ROW_SETTER(setStatus, m_status, const QString&, statusChanged)
VT_ROW_SETTER(setRoleTag, m_roleTag, int, roleTagChanged)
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

void MessageRowItem::setBoxLabel(const QString& boxLabel)
{
    if (m_boxLabel != boxLabel) {
        m_boxLabel = boxLabel;
        Q_EMIT boxLabelChanged();
    }
}

void MessageRowItem::setReeditShown(bool shown)
{
    if (m_reeditShown != shown) {
        m_reeditShown = shown;
        Q_EMIT reeditShownChanged();
    }
}

void MessageRowItem::setUnit(qreal unit)
{
    if (qFuzzyCompare(m_unit, unit)) {
        return;
    }
    m_unit = unit;
    applyFonts();
    relayout();
    Q_EMIT unitChanged();
}

qreal MessageRowItem::maxBubble() const
{
    return std::max(80.0, width() - 260 * m_unit);
}

bool MessageRowItem::onMessage(QPointF scenePoint) const
{
    return m_form != u"system" && m_message != nullptr
        && m_message->contains(m_message->mapFromScene(scenePoint));
}

bool MessageRowItem::onAvatar(QPointF scenePoint) const
{
    return m_form != u"system" && m_picture != nullptr
        && m_picture->contains(m_picture->mapFromScene(scenePoint));
}

QString MessageRowItem::linkAt(QPointF scenePoint) const
{
    if (!m_links || m_form != u"text" || m_text == nullptr) {
        return {};
    }
    const QPointF at = m_text->mapFromScene(scenePoint);
    if (!m_text->contains(at)) {
        return {};
    }
    return m_text->linkAt(at.x(), at.y());
}

void MessageRowItem::relayout()
{
    if (isComponentComplete()) {
        polish();
    }
}

void MessageRowItem::classBegin()
{
    QQuickItem::classBegin();
    makeParts();
}

// The parts every row shows, made here rather than declared in the row's file: rows are
// many, and a part made by the QML engine costs several times one made directly. Each is
// begun as the engine begins what it makes, so its texts are laid out once, as it
// completes with the row.
void MessageRowItem::makeParts()
{
    if (m_message != nullptr) {
        return;
    }
    const bool begun = !isComponentComplete();
    const auto made = [this, begun](auto* part, const char* name) {
        part->setObjectName(QString::fromLatin1(name));
        if (begun) {
            static_cast<QQmlParserStatus*>(part)->classBegin();
            m_begunParts.append(part);
        }
        return part;
    };
    m_message = made(new QQuickItem(this), "message");

    // The sender's picture, over the backdrop the frame draws. Through the shared cache: one
    // download per address, never one per row. Cropped to its box by its fill mode.
    auto* picture = made(new QQuickImage(m_message), "avatar");
    picture->setAsynchronous(true);
    picture->setFillMode(QQuickImage::PreserveAspectCrop);
    picture->setSourceSize(QSize(96, 96));
    m_picture = picture;

    // The sender's header over the bubble, the bubble, and (joining them) the role tag and
    // the quote under a reply.
    m_content = made(new QQuickItem(m_message), "content");
    m_senderLine = made(new QQuickText(m_content), "senderLine");
    m_senderLine->setTextFormat(QQuickText::PlainText);
    m_senderLine->setElideMode(QQuickText::ElideRight);
    m_senderTime = made(new QQuickText(m_content), "senderTime");
    m_senderTime->setTextFormat(QQuickText::PlainText);

    // A text bubble is drawn here; a media or card kind's bubble is made inside it and the
    // box takes its size, painting nothing of its own. With links, the text is markup built
    // from escaped pieces by the model.
    m_bubble = made(new QQuickRectangle(m_content), "bubble");
    m_text = made(new QQuickText(m_bubble), "bubbleText");
    m_text->setWrapMode(QQuickText::Wrap);
    m_text->setLineHeight(1.3);
}

// Set as soon as the unit is known: while the row is being made this comes before its texts
// complete, so setting a font costs them no layout.
void MessageRowItem::applyFonts()
{
    makeParts();
    if (m_text == nullptr || qmlEngine(this) == nullptr || qFuzzyCompare(m_fontUnit, m_unit)) {
        return;
    }
    const MessagePalette& palette = paletteOf(qmlEngine(this));
    rowparts::setPixelSize(m_senderLine, palette.fontSmall * m_unit);
    rowparts::setPixelSize(m_senderTime, palette.fontCaption * m_unit);
    rowparts::setPixelSize(m_text, palette.fontSubhead * m_unit);
    if (m_fontUnit < 0) {
        m_senderLine->setColor(palette.textTertiary);
        m_senderTime->setColor(palette.textPlaceholder);
        m_text->setColor(palette.text);
    }
    m_fontUnit = m_unit;
}

// A list's row is given its message and the page's values before its texts complete. A text
// completed empty is laid out for nothing and again once filled; given its text now, it is
// laid out once, as it completes, and the layout's own setting of it changes nothing.
void MessageRowItem::fillTexts()
{
    if (isComponentComplete() || !m_row.isValid() || !m_hub) {
        return;
    }
    makeParts();
    m_senderLine->setText(m_mine ? QString() : m_senderName + QStringLiteral("  "));
    m_senderTime->setText(m_mine ? QString() : m_time);
    if (m_form == u"text") {
        m_text->setTextFormat(m_links ? QQuickText::RichText : QQuickText::PlainText);
        m_text->setWidth(maxBubble() - 36 * m_unit);
        m_text->setText(m_body);
    }
}

void MessageRowItem::componentComplete()
{
    QQuickItem::componentComplete();
    makeParts();
    // The parts in their own context, as the row's file would have made them: the picture
    // reads the engine's image providers through it.
    if (QQmlContext* context = qmlContext(this)) {
        for (QObject* part : { static_cast<QObject*>(m_message), static_cast<QObject*>(m_picture),
                 static_cast<QObject*>(m_content), static_cast<QObject*>(m_senderLine),
                 static_cast<QObject*>(m_senderTime), static_cast<QObject*>(m_bubble),
                 static_cast<QObject*>(m_text) }) {
            QQmlEngine::setContextForObject(part, context);
        }
    }
    applyFonts();
    // Completed as the engine completes what it makes: the last made first.
    for (auto it = m_begunParts.crbegin(); it != m_begunParts.crend(); ++it) {
        static_cast<QQmlParserStatus*>(*it)->componentComplete();
    }
    m_begunParts.clear();
    connect(
        m_picture, &QQuickImageBase::statusChanged, this, &MessageRowItem::pictureStatusChanged);
    connect(m_text, &QQuickText::linkActivated, this, &MessageRowItem::linkActivated);
    // Laid out now: the list reads the row's height as soon as it is made.
    layout();
}

void MessageRowItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) {
        relayout();
    }
}

void MessageRowItem::pictureStatusChanged()
{
    // The picture shows over the placeholder once there; until then it draws nothing.
    const bool person = m_picture->status() != QQuickImageBase::Ready;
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
    if (!m_drawn.shown || window() == nullptr) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<RowNode*>(old);
    if (node == nullptr) {
        node = new RowNode(this);
    }
    const Drawn& d = m_drawn;
    place(node, placeAt(d.message));

    // The avatar's backdrop (a Rectangle's: antialiased when rounded) and placeholder; the
    // placeholder sits inside the backdrop, which fills the avatar's box: no clip needed.
    place(node->avatarAt, placeAt(d.avatar.topLeft()));
    fill(node->backdrop, d.avatar.size(), d.avatarColor, d.avatarRadius, d.avatarRadius != 0.);
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize pixels(qCeil(d.personBox.width() * ratio), qCeil(d.personBox.height() * ratio));
    if (!d.person || pixels.isEmpty()) {
        delete node->person;
        node->person = nullptr;
    } else {
        if (node->person == nullptr || node->personPixels != pixels
            || node->personColor != d.personColor) {
            delete node->person;
            node->person = window()->createImageNode();
            node->person->setOwnsTexture(true);
            node->person->setFiltering(QSGTexture::Linear);
            node->person->setTexture(
                window()->createTextureFromImage(personPicture(pixels, d.personColor)));
            node->personAt->appendChildNode(node->person);
            node->personPixels = pixels;
            node->personColor = d.personColor;
        }
        node->person->setRect(QRectF(QPointF(), d.personBox.size()));
    }
    place(node->personAt, placeAt(d.personBox.topLeft()));

    // The tail: its box clips the square, turned about its middle as an item turns. The
    // box takes the content's place along with its own, as the window multiplies the
    // transforms of nested nodes.
    if (!d.tail) {
        delete node->tailAt;
        node->tailAt = nullptr;
        return node;
    }
    if (node->tailAt == nullptr) {
        node->tailAt = new QSGTransformNode;
        node->tailClip = clipNode();
        node->squareAt = new QSGTransformNode;
        node->square = rectangleNode(this);
        node->appendChildNode(node->tailAt);
        node->tailAt->appendChildNode(node->tailClip);
        node->tailClip->appendChildNode(node->squareAt);
        node->squareAt->appendChildNode(node->square);
    }
    place(node->tailAt, placeAt(d.content) * placeAt(d.tailBox.topLeft()));
    clipTo(node->tailClip, d.tailBox.size());
    QMatrix4x4 turned = placeAt(d.squareAt);
    const qreal middle = d.square / 2;
    turned.translate(middle, middle);
    turned.rotate(45, 0, 0, 1);
    turned.translate(-middle, -middle);
    place(node->squareAt, turned);
    fill(node->square, QSizeF(d.square, d.square), d.tailColor, 0, true);
    return node;
}

QQuickItem* MessageRowItem::showPart(
    QPointer<QQuickItem>& slot, const char* file, bool shown, QQuickItem* parentItem)
{
    const bool made = !slot.isNull();
    QQuickItem* item = rowparts::show(this, slot, kParts + QLatin1String(file), shown,
        { { QStringLiteral("row"), QVariant::fromValue<QObject*>(this) } }, parentItem);
    if (item != nullptr && !made) {
        // Its size follows its own texts.
        connect(item, &QQuickItem::widthChanged, this, &MessageRowItem::relayout);
        connect(item, &QQuickItem::heightChanged, this, &MessageRowItem::relayout);
    }
    return item;
}

void MessageRowItem::syncKind()
{
    const QString file = kindFileOf(m_form);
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
    QVariantMap values { { QStringLiteral("payload"), m_payload },
        { QStringLiteral("unit"), m_unit } };
    if (m_form == u"image" || m_form == u"video") {
        values.insert(QStringLiteral("windowWidth"), width());
    } else if (m_form == u"voice") {
        values.insert(QStringLiteral("mine"), m_mine);
        values.insert(QStringLiteral("playingUrl"), m_playingVoice);
    } else if (m_form == u"location") {
        values.insert(QStringLiteral("maxWidth"), maxBubble());
    } else if (m_form != u"emoji" && m_form != u"file" && m_form != u"contact"
        && m_form != u"tunora" && m_form != u"news") {
        // A call, or a kind this version does not know.
        values.insert(QStringLiteral("mine"), m_mine);
    }
    if (!m_kind) {
        m_kind = rowparts::make(this, m_bubble, kParts + file, values);
        if (!m_kind) {
            return;
        }
        connect(m_kind, &QQuickItem::widthChanged, this, &MessageRowItem::relayout);
        connect(m_kind, &QQuickItem::heightChanged, this, &MessageRowItem::relayout);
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
    if (m_text == nullptr) {
        return;
    }
    const qreal u = m_unit;
    const qreal w = width();
    const MessagePalette& palette = paletteOf(qmlEngine(this));
    const bool system = m_form == u"system";
    const bool isText = m_form == u"text";
    const bool tail = m_type == u"text" || m_type == u"voice" || m_type == u"webrtc";
    const qreal widest = maxBubble();

    // The time line above the row.
    QQuickItem* line = showPart(m_timeLine, "RowDivider.qml", !m_divider.isEmpty());
    const qreal lineHeight = line != nullptr ? line->height() : 0;

    // A recalled or event message: its centred line only.
    const bool other = !system && !m_mine;
    if (QQuickItem* systemLine = showPart(m_systemLine, "RowSystemLine.qml", system)) {
        systemLine->setY(lineHeight);
    }
    m_message->setVisible(!system);
    syncKind();
    if (system) {
        showPart(m_tag, "RowRoleTag.qml", false);
        showPart(m_quotePart, "RowQuote.qml", false);
        showPart(m_mark, "RowStatusMark.qml", false);
        showPart(m_dot, "RowPresenceDot.qml", false);
        m_text->setText(QString());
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
    m_picture->setPosition(QPointF(m_mine ? w - 30 * u - 80 * u : 30 * u, 20 * u));
    m_picture->setSize(QSizeF(edge, edge));
    m_drawn.avatar = QRectF(m_picture->position(), m_picture->size());
    m_drawn.avatarRadius = m_circleAvatar ? edge / 2 : palette.radiusMedium * u;
    m_drawn.avatarColor = palette.border;
    if (!m_pictureSet || m_pictureAddress != m_avatar) {
        m_pictureAddress = m_avatar;
        m_pictureSet = true;
        m_picture->setSource(QUrl(NetImage::source(m_avatar)));
    }
    pictureStatusChanged();
    const qreal person = edge * 0.6;
    m_drawn.personBox = QRectF(rowparts::centre(edge) - rowparts::centre(person),
        rowparts::centre(edge) - rowparts::centre(person), person, person);
    m_drawn.personColor = palette.textSecondary;

    // The sender's header on other people's rows: the owner or manager tag, the name and the
    // time.
    QQuickItem* tag = showPart(m_tag, "RowRoleTag.qml", other && m_roleTag < 3, m_content);
    const qreal tagRoom = tag != nullptr ? tag->width() + 6 * u : 0;
    qreal headerWidth = 0;
    qreal headerHeight = 0;
    m_senderLine->setVisible(!m_mine);
    m_senderTime->setVisible(!m_mine);
    // The name is laid out once at its natural width, and again cut short only when longer
    // than its room: a Text asked for its natural width while given one lays out twice from
    // then on.
    if (m_senderCut) {
        m_senderLine->setText(QString());
        m_senderLine->resetWidth();
        m_senderCut = false;
    }
    m_senderLine->setText(m_mine ? QString() : m_senderName + QStringLiteral("  "));
    if (m_senderLine->width() > widest * 0.7) {
        m_senderLine->setWidth(widest * 0.7);
        m_senderCut = true;
    }
    m_senderTime->setText(m_mine ? QString() : m_time);
    if (!m_mine) {
        // The time has no width of its own set: its width is its natural one, and asking
        // for that by name would lay it out again.
        headerWidth = tagRoom + m_senderLine->width() + 6 * u + m_senderTime->width();
        headerHeight = std::max(m_senderLine->height(), tag != nullptr ? tag->height() : 0);
        m_senderLine->setPosition(QPointF(tagRoom, 0));
        m_senderTime->setPosition(QPointF(m_senderLine->x() + m_senderLine->width() + 6 * u,
            m_senderLine->y() + m_senderLine->baselineOffset() - m_senderTime->baselineOffset()));
        if (tag != nullptr) {
            tag->setY(rowparts::centre(headerHeight) - rowparts::centre(tag->height()));
        }
    }

    // The bubble: plain text is laid out once at the widest a bubble allows and the bubble
    // takes the width of its longest line; markup reports no line width of its own, so it
    // keeps its natural width. Right-aligned (RTL) text is moved left by the room it leaves.
    QQuickItem* kind = m_kind;
    m_text->setVisible(isText);
    qreal bubbleWidth = 0;
    qreal bubbleHeight = 0;
    if (isText) {
        const qreal textWidest = widest - 36 * u;
        m_text->setTextFormat(m_links ? QQuickText::RichText : QQuickText::PlainText);
        m_text->setWidth(textWidest);
        m_text->setText(m_body);
        if (m_links) {
            // Markup takes its natural width, which a text of a set width measures apart
            // from its wrapped lines.
            m_text->setWidth(std::min(m_text->implicitWidth(), textWidest));
        }
        const qreal lineWidth = m_text->contentWidth();
        const bool right = m_text->effectiveHAlign() == QQuickText::AlignRight;
        m_text->setPosition(QPointF(18 * u - (right ? m_text->width() - lineWidth : 0), 10 * u));
        bubbleWidth = std::min(widest, (m_links ? m_text->width() : lineWidth) + 36 * u);
        bubbleHeight = m_text->height() + 20 * u;
    } else {
        m_text->setText(QString());
        bubbleWidth = kind != nullptr ? kind->width() : 0;
        bubbleHeight = kind != nullptr ? kind->height() : 0;
    }
    const qreal tailRoom = tail ? 14 * u : 0;

    // The quote under a reply.
    QQuickItem* quoted
        = showPart(m_quotePart, "RowQuote.qml", isText && !m_quote.isEmpty(), m_content);

    // The content's box beside the avatar: header, bubble and quote.
    const qreal side = 30 * u + 80 * u + 20 * u;
    const qreal contentWidth = std::min(widest + 14 * u,
        std::max({ bubbleWidth + tailRoom, headerWidth, quoted != nullptr ? quoted->width() : 0 }));
    const qreal bubbleX = m_mine ? contentWidth - bubbleWidth - tailRoom : tailRoom;
    const qreal bubbleY = !m_mine ? headerHeight + 6 * u : 0;
    m_bubble->setPosition(QPointF(bubbleX, bubbleY));
    m_bubble->setSize(QSizeF(bubbleWidth, bubbleHeight));
    m_bubble->setRadius(palette.radiusSmall * u);
    const QColor bubbleColor = m_mine ? palette.bubbleMine : palette.bubbleTheirs;
    m_bubble->setColor(isText ? bubbleColor : QColor(Qt::transparent));

    // Half of a turned square beside the bubble, on the sender's side.
    m_drawn.tail = tail;
    if (tail) {
        const qreal tailHeight = 26 * u;
        m_drawn.tailBox = QRectF(m_mine ? bubbleX + bubbleWidth : 0,
            bubbleY + (m_type == u"text" ? 12 * u : (bubbleHeight - tailHeight) / 2), 14 * u,
            tailHeight);
        const qreal square = tailHeight / M_SQRT2;
        m_drawn.square = square;
        m_drawn.squareAt = QPointF((m_mine ? 0 : 14 * u) - square / 2, (tailHeight - square) / 2);
        m_drawn.tailColor = bubbleColor;
    }

    qreal contentHeight = bubbleY + bubbleHeight;
    if (quoted != nullptr) {
        quoted->setPosition(
            QPointF(m_mine ? contentWidth - quoted->width() : 0, bubbleY + bubbleHeight + 6 * u));
        contentHeight = quoted->y() + quoted->height();
    }
    m_content->setPosition(QPointF(m_mine ? w - side - contentWidth : side, 20 * u));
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
        = showPart(m_mark, "RowStatusMark.qml", m_mine && m_status != u"sent", m_message)) {
        mark->setPosition(QPointF(m_content->x() - 12 * u - mark->width(),
            m_content->y() + bubbleY + (bubbleHeight - mark->height()) / 2));
    }
    if (QQuickItem* dot = showPart(m_dot, "RowPresenceDot.qml", other && m_online, m_message)) {
        dot->setPosition(QPointF(
            m_picture->x() + 88 * u - dot->width(), m_picture->y() + 88 * u - dot->height()));
    }

    setImplicitHeight(lineHeight + messageHeight);
}

} // namespace vt
