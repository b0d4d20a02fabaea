#pragma once

#include "core/ui/painted_row.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The frame of a contact book row: it shades the row's background and divider, and places
// the picture, its placeholder and the title its QML file hands over as its parts, in one
// pass before the frame. A book builds many rows: done here, a row evaluates almost
// no binding of its own, and the parts only some rows show (an entry's tile, the online dot,
// the new-friends badge) are made from their files only where they show, then kept.
class ContactRowItem : public vt::PaintedRow {
    Q_OBJECT
    QML_NAMED_ELEMENT(ContactRowFrame)
    // The model's roles, set by the list for each row it shows.
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged REQUIRED)
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged REQUIRED)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged REQUIRED)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged REQUIRED)
    Q_PROPERTY(QString titleKey READ titleKey WRITE setTitleKey NOTIFY titleKeyChanged REQUIRED)
    Q_PROPERTY(QString avatar READ avatar WRITE setAvatar NOTIFY avatarChanged REQUIRED)
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY onlineChanged REQUIRED)
    Q_PROPERTY(QString icon READ icon WRITE setIcon NOTIFY iconChanged REQUIRED)
    Q_PROPERTY(QString tileColor READ tileColor WRITE setTileColor NOTIFY tileColorChanged REQUIRED)
    Q_PROPERTY(
        bool highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged REQUIRED)
    // Set by the page.
    Q_PROPERTY(bool circular READ circular WRITE setCircular NOTIFY circularChanged)
    Q_PROPERTY(bool presence READ presence WRITE setPresence NOTIFY presenceChanged)
    Q_PROPERTY(QString badge READ badge WRITE setBadge NOTIFY badgeChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool isHeader READ isHeader NOTIFY kindChanged)
    Q_PROPERTY(bool isFriend READ isFriend NOTIFY kindChanged)
    // The background as painted.
    Q_PROPERTY(QColor color READ color NOTIFY hoveredChanged)
public:
    explicit ContactRowItem(QQuickItem* parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index);
    [[nodiscard]] int kind() const { return m_kind; }
    void setKind(int kind);
    [[nodiscard]] QString key() const { return m_key; }
    void setKey(const QString& key);
    [[nodiscard]] QString title() const { return m_title; }
    void setTitle(const QString& title);
    [[nodiscard]] QString titleKey() const { return m_titleKey; }
    void setTitleKey(const QString& titleKey);
    [[nodiscard]] QString avatar() const { return m_avatar; }
    void setAvatar(const QString& avatar);
    [[nodiscard]] bool online() const { return m_online; }
    void setOnline(bool online);
    [[nodiscard]] QString icon() const { return m_icon; }
    void setIcon(const QString& icon);
    [[nodiscard]] QString tileColor() const { return m_tileColor; }
    void setTileColor(const QString& tileColor);
    [[nodiscard]] bool highlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted);
    [[nodiscard]] bool circular() const { return m_circular; }
    void setCircular(bool circular);
    [[nodiscard]] bool presence() const { return m_presence; }
    void setPresence(bool presence);
    [[nodiscard]] QString badge() const { return m_badge; }
    void setBadge(const QString& badge);
    [[nodiscard]] bool hovered() const { return m_hovered; }
    void setHovered(bool hovered);
    [[nodiscard]] bool isHeader() const;
    [[nodiscard]] bool isFriend() const;
    [[nodiscard]] QColor color() const;

Q_SIGNALS:
    void indexChanged();
    void kindChanged();
    void keyChanged();
    void titleChanged();
    void titleKeyChanged();
    void avatarChanged();
    void onlineChanged();
    void iconChanged();
    void tileColorChanged();
    void highlightedChanged();
    void circularChanged();
    void presenceChanged();
    void badgeChanged();
    void hoveredChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void unitSet() override;

private:
    void updateHeight();
    void applyTitleFont();
    // The part when it shows, made from its file on first use; hidden when it does not.
    QQuickItem* showRowPart(QPointer<QQuickItem>& slot, const char* file, bool shown);

    QString m_key;
    QString m_title;
    QString m_titleKey;
    QString m_avatar;
    QString m_icon;
    QString m_tileColor;
    QString m_badge;
    int m_index = -1;
    int m_kind = 0;
    bool m_online = false;
    bool m_highlighted = false;
    bool m_circular = false;
    bool m_presence = false;
    bool m_hovered = false;
    // Made on first use.
    QPointer<QQuickItem> m_tile;
    QPointer<QQuickItem> m_onlineDot;
    QPointer<QQuickItem> m_badgePill;
};

} // namespace vt
