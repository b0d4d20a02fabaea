#include "features/chat/message_row_node.h"

#include "core/ui/kit_icon.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTransformNode>
#include <QtMath>

#include <algorithm>

namespace vt {

namespace {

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

// A shape in one colour, drawn at the window's pixel ratio: the avatar's backdrop, a
// rectangle rounded by `radius` (antialiased when rounded), or the tail (`tail` 1 pointing
// right, -1 left), half a square turned on its corner with its straight side along the
// bubble's edge. Drawn into a picture, which every scene graph backend shows alike.
QImage shapePicture(QSizeF size, qreal ratio, const QColor& color, qreal radius, int tail)
{
    const QSize pixels(qCeil(size.width() * ratio), qCeil(size.height() * ratio));
    QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.scale(ratio, ratio);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    if (tail != 0) {
        const qreal w = size.width();
        const qreal h = size.height();
        const qreal base = tail > 0 ? 0 : w;
        const qreal tip = tail > 0 ? h / 2 : w - h / 2;
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF points[3] = { { base, 0 }, { tip, h / 2 }, { base, h } };
        painter.drawPolygon(points, 3);
    } else {
        painter.setRenderHint(QPainter::Antialiasing, radius > 0);
        painter.drawRoundedRect(QRectF(QPointF(), size), radius, radius);
    }
    return picture;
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
// placeholder, and the tail in its box beside the bubble. A shape's picture is drawn again
// only when what it shows changed; places only pass positions on.
class RowNode : public QSGTransformNode {
public:
    // What a shape's picture was last drawn for.
    struct Drawn {
        QSizeF size;
        qreal radius = -1;
        QRgb color = 0;
        qreal ratio = 0;
        int tail = 0;

        bool operator==(const Drawn&) const = default;
    };

    QSGTransformNode* avatarAt = nullptr;
    QSGImageNode* backdrop = nullptr;
    Drawn backdropDrawn;
    QSGTransformNode* personAt = nullptr;
    QSGImageNode* person = nullptr;
    QSize personPixels;
    QColor personColor;
    QSGTransformNode* tailAt = nullptr;
    QSGImageNode* tail = nullptr;
    Drawn tailDrawn;
};

// `node` showing the shape `wanted`, made again when that changed.
void drawShape(QQuickWindow* window, QSGTransformNode* parent, QSGImageNode*& node,
    RowNode::Drawn& drawn, const RowNode::Drawn& wanted, const QColor& color)
{
    if (node == nullptr || !(drawn == wanted)) {
        QSGImageNode* made = window->createImageNode();
        made->setOwnsTexture(true);
        made->setFiltering(QSGTexture::Linear);
        // Rows show few shapes between them (one backdrop, a tail each way): each is drawn
        // once for the rows of a render thread.
        thread_local QList<std::pair<RowNode::Drawn, QImage>> pictures;
        const auto known = std::find_if(pictures.cbegin(), pictures.cend(),
            [&wanted](const auto& entry) { return entry.first == wanted; });
        QImage picture;
        if (known != pictures.cend()) {
            picture = known->second;
        } else {
            picture = shapePicture(wanted.size, wanted.ratio, color, wanted.radius, wanted.tail);
            if (pictures.size() >= 8) {
                pictures.removeFirst();
            }
            pictures.append({ wanted, picture });
        }
        made->setTexture(window->createTextureFromImage(picture));
        if (node != nullptr) {
            parent->insertChildNodeBefore(made, node);
            delete node;
        } else {
            parent->prependChildNode(made);
        }
        node = made;
        drawn = wanted;
    }
    node->setRect(QRectF(QPointF(), wanted.size));
}

} // namespace

QSGNode* paintMessageRow(QQuickWindow* window, QSGNode* old, const MessageRowDrawing& d)
{
    if (!d.shown || window == nullptr) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<RowNode*>(old);
    if (node == nullptr) {
        node = new RowNode;
        node->avatarAt = new QSGTransformNode;
        node->personAt = new QSGTransformNode;
        node->appendChildNode(node->avatarAt);
        node->avatarAt->appendChildNode(node->personAt);
    }
    place(node, placeAt(d.message));
    const qreal ratio = window->effectiveDevicePixelRatio();

    // The avatar's backdrop and placeholder; the placeholder sits inside the backdrop, which
    // fills the avatar's box.
    place(node->avatarAt, placeAt(d.avatar.topLeft()));
    drawShape(window, node->avatarAt, node->backdrop, node->backdropDrawn,
        { d.avatar.size(), d.avatarRadius, d.avatarColor.rgba(), ratio, 0 }, d.avatarColor);
    const QSize pixels(qCeil(d.personBox.width() * ratio), qCeil(d.personBox.height() * ratio));
    if (!d.person || pixels.isEmpty()) {
        delete node->person;
        node->person = nullptr;
    } else {
        if (node->person == nullptr || node->personPixels != pixels
            || node->personColor != d.personColor) {
            delete node->person;
            node->person = window->createImageNode();
            node->person->setOwnsTexture(true);
            node->person->setFiltering(QSGTexture::Linear);
            node->person->setTexture(
                window->createTextureFromImage(personPicture(pixels, d.personColor)));
            node->personAt->appendChildNode(node->person);
            node->personPixels = pixels;
            node->personColor = d.personColor;
        }
        node->person->setRect(QRectF(QPointF(), d.personBox.size()));
    }
    place(node->personAt, placeAt(d.personBox.topLeft()));

    // The tail, placed with the content's place and its box's, as the window multiplies the
    // transforms of nested nodes.
    if (!d.tail) {
        delete node->tailAt;
        node->tailAt = nullptr;
        node->tail = nullptr;
        return node;
    }
    if (node->tailAt == nullptr) {
        node->tailAt = new QSGTransformNode;
        node->appendChildNode(node->tailAt);
    }
    place(node->tailAt, placeAt(d.content) * placeAt(d.tailBox.topLeft()));
    drawShape(window, node->tailAt, node->tail, node->tailDrawn,
        { d.tailBox.size(), 0, d.tailColor.rgba(), ratio, d.tailRight ? 1 : -1 }, d.tailColor);
    return node;
}

} // namespace vt
