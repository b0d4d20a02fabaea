#pragma once

#include <array>

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;

namespace vt {

class KitIcon;

// The Theme tokens painted rows use. Theme's values are fixed, so they are read once.
struct RowPalette {
    QColor surface;
    QColor surfaceMuted;
    QColor pageBackground;
    QColor hoverOverlay;
    QColor hoverOverlayFaint;
    QColor text;
    QColor textSecondary;
    QColor textTertiary;
    QColor textHint;
    QColor textMuted;
    QColor textPlaceholder;
    QColor accentText;
    QColor dividerStrong;
    QColor border;
    QColor bubbleMine;
    QColor bubbleTheirs;
    qreal fontItem = 31;
    qreal fontSmall = 24;
    qreal fontCaption = 22;
    qreal fontSubhead = 30;
    qreal radiusSmall = 8;
    qreal radiusMedium = 10;
    // The desktop type scale, step for step as Theme.desktopFontSize maps the design sizes:
    // a design size up to `upTo` shows at `size` pixels; above the last step, `largest`.
    struct TypeStep {
        qreal upTo;
        qreal size;
    };
    std::array<TypeStep, 6> desktopSteps { { { 22, 12 }, { 26, 13 }, { 28, 14 }, { 30, 15 },
        { 33, 16 }, { 34, 17 } } };
    qreal desktopLargest = 20;

    [[nodiscard]] qreal desktopFontSize(qreal designSize) const;

    // The palette of `engine`'s Theme, read on the first call that has an engine.
    [[nodiscard]] static const RowPalette& of(QQmlEngine* engine);
};

// The parts a row's file declares for its frame to place and fill, handed over by type as
// a control takes its background: `parts.title: Text { … }`. A part without a parent item
// is put in the row; the frame moves it where it belongs.
class RowParts : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QQuickItem* background READ background WRITE setBackground NOTIFY changed)
    Q_PROPERTY(QQuickItem* divider READ divider WRITE setDivider NOTIFY changed)
    // A Rectangle under the picture until it shows; the frame puts its person icon in it.
    Q_PROPERTY(QQuickItem* placeholder READ placeholder WRITE setPlaceholder NOTIFY changed)
    // An Image.
    Q_PROPERTY(QQuickItem* picture READ picture WRITE setPicture NOTIFY changed)
    // Texts: the row's name, its second line, and the small text in its corner (a time).
    Q_PROPERTY(QQuickItem* title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QQuickItem* subtitle READ subtitle WRITE setSubtitle NOTIFY changed)
    Q_PROPERTY(QQuickItem* corner READ corner WRITE setCorner NOTIFY changed)
    // A message's Rectangle and the Text in it.
    Q_PROPERTY(QQuickItem* bubble READ bubble WRITE setBubble NOTIFY changed)
    Q_PROPERTY(QQuickItem* body READ body WRITE setBody NOTIFY changed)
public:
    explicit RowParts(QQuickItem* row);

    [[nodiscard]] QQuickItem* background() const { return m_background; }
    void setBackground(QQuickItem* item) { take(m_background, item); }
    [[nodiscard]] QQuickItem* divider() const { return m_divider; }
    void setDivider(QQuickItem* item) { take(m_divider, item); }
    [[nodiscard]] QQuickItem* placeholder() const { return m_placeholder; }
    void setPlaceholder(QQuickItem* item) { take(m_placeholder, item); }
    [[nodiscard]] QQuickItem* picture() const { return m_picture; }
    void setPicture(QQuickItem* item) { take(m_picture, item); }
    [[nodiscard]] QQuickItem* title() const { return m_title; }
    void setTitle(QQuickItem* item) { take(m_title, item); }
    [[nodiscard]] QQuickItem* subtitle() const { return m_subtitle; }
    void setSubtitle(QQuickItem* item) { take(m_subtitle, item); }
    [[nodiscard]] QQuickItem* corner() const { return m_corner; }
    void setCorner(QQuickItem* item) { take(m_corner, item); }
    [[nodiscard]] QQuickItem* bubble() const { return m_bubble; }
    void setBubble(QQuickItem* item) { take(m_bubble, item); }
    [[nodiscard]] QQuickItem* body() const { return m_body; }
    void setBody(QQuickItem* item) { take(m_body, item); }

Q_SIGNALS:
    void changed();

private:
    void take(QQuickItem*& slot, QQuickItem* item);

    QQuickItem* m_row;
    QQuickItem* m_background = nullptr;
    QQuickItem* m_divider = nullptr;
    QQuickItem* m_placeholder = nullptr;
    QQuickItem* m_picture = nullptr;
    QQuickItem* m_title = nullptr;
    QQuickItem* m_subtitle = nullptr;
    QQuickItem* m_corner = nullptr;
    QQuickItem* m_bubble = nullptr;
    QQuickItem* m_body = nullptr;
};

// What a list row laid out and painted from C++ shares: the page's unit, the Theme's
// palette, its declared parts, the seldom-shown parts made from files on first use, the
// picture over its placeholder, and one layout pass before the frame whenever something
// shown changes. A list builds many rows: done here, a row evaluates no binding of its own.
class PaintedRow : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS
    // The page's layout unit: rows attach none of their own.
    Q_PROPERTY(qreal unit READ unit WRITE setUnit NOTIFY unitChanged)
    // Texts on the desktop type scale, as the rest of a desktop window's screens, rather than
    // design sizes times the unit.
    Q_PROPERTY(bool desktopType READ desktopType WRITE setDesktopType NOTIFY desktopTypeChanged)
    Q_PROPERTY(vt::RowParts* parts READ parts CONSTANT)
public:
    [[nodiscard]] qreal unit() const { return m_unit; }
    void setUnit(qreal unit);
    [[nodiscard]] bool desktopType() const { return m_desktopType; }
    void setDesktopType(bool on);
    [[nodiscard]] RowParts* parts() const { return m_parts; }

    // As Qt.tint: `tint` laid over `base` by its alpha.
    [[nodiscard]] static QColor tinted(const QColor& base, const QColor& tint);
    // Sets a property only when it changes: what binds to it is not woken for nothing.
    static void follow(QObject* part, const char* name, const QVariant& value);
    static void setText(QQuickItem* text, const QString& value);

Q_SIGNALS:
    void unitChanged();
    void desktopTypeChanged();

protected:
    // `partsFolder`: the module's folder the seldom-shown parts' files are in. A row that
    // sets its own height lays out again on width changes only.
    PaintedRow(QString partsFolder, bool followsHeight, QQuickItem* parent);

    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

    // The unit changed, before the row is laid out again.
    virtual void unitSet() { }
    // The picture's loading status changed.
    virtual void pictureStatusChanged() { showAvatar(); }

    [[nodiscard]] const RowPalette& palette() const;
    // A text size given in design units as this row shows it.
    [[nodiscard]] qreal typeSize(qreal designSize) const;
    // True once per unit and `variant` (what else the fonts depend on): the texts' fonts are
    // due. Set before the texts complete, a font costs them no layout.
    [[nodiscard]] bool fontsDue(int variant = 0);
    // Something shown changed: laid out again before the next frame.
    void relayout();

    // The part of `file` in `slot` when shown (made in `parentItem`, else the row, with
    // `initial` properties, on first use), else hidden and null.
    QQuickItem* showPart(QPointer<QQuickItem>& slot, const char* file, bool shown,
        const QVariantMap& initial = {}, QQuickItem* parentItem = nullptr);

    // The declared picture over its placeholder at `at`, `edge` square: rounded by `radius`
    // (or a circle) off the GUI thread through the shared cache, at twice the edge so it
    // stays sharp on dense screens. Neither shows when not `shown`.
    void placeAvatar(
        QPointF at, qreal edge, qreal radius, bool circle, const QString& address, bool shown);
    [[nodiscard]] bool pictureReady() const;
    // The picture once loaded, else its placeholder (as placed last).
    void showAvatar();

private Q_SLOTS:
    void pictureStatusSlot();

private:
    QString m_partsFolder;
    RowParts* m_parts;
    KitIcon* m_person = nullptr;
    qreal m_unit = 1;
    qreal m_fontUnit = -1;
    int m_fontVariant = -1;
    bool m_desktopType = false;
    bool m_fontDesktopType = false;
    bool m_followsHeight;
    bool m_avatarShown = false;
};

} // namespace vt
