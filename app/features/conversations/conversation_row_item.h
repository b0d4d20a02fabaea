#pragma once

#include "core/ui/painted_row.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The frame of a conversation list row: it shades the row's background and divider, and
// places and fills the texts and picture its QML file hands over as its parts, in one pass
// before the frame. A list builds many rows: done here, a row evaluates no binding
// of its own, and the parts few rows show (the online dot, the badge, the prefix, the call
// icon, the fold row) are made from their files only where they show, then kept for reuse.
class ConversationRowItem : public vt::PaintedRow {
    Q_OBJECT
    QML_NAMED_ELEMENT(ConversationRowFrame)
    // The model's roles, set by the list for each row it shows.
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged REQUIRED)
    Q_PROPERTY(bool fold READ fold WRITE setFold NOTIFY foldChanged REQUIRED)
    Q_PROPERTY(bool expanded READ expanded WRITE setExpanded NOTIFY expandedChanged REQUIRED)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged REQUIRED)
    Q_PROPERTY(QString avatar READ avatar WRITE setAvatar NOTIFY avatarChanged REQUIRED)
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY onlineChanged REQUIRED)
    Q_PROPERTY(QString prefix READ prefix WRITE setPrefix NOTIFY prefixChanged REQUIRED)
    Q_PROPERTY(QString preview READ preview WRITE setPreview NOTIFY previewChanged REQUIRED)
    Q_PROPERTY(QString liveCall READ liveCall WRITE setLiveCall NOTIFY liveCallChanged REQUIRED)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY timeChanged REQUIRED)
    // 0 none, 1 muted, 2 red dot, 3 grey dot, 4 count.
    Q_PROPERTY(int badge READ badge WRITE setBadge NOTIFY badgeChanged REQUIRED)
    Q_PROPERTY(QString countText READ countText WRITE setCountText NOTIFY countTextChanged REQUIRED)
    Q_PROPERTY(bool pinned READ pinned WRITE setPinned NOTIFY pinnedChanged REQUIRED)
    // Set by the page.
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar WRITE setCircleAvatar NOTIFY circleAvatarChanged)
    Q_PROPERTY(bool desktop READ desktop WRITE setDesktop NOTIFY desktopChanged)
    // 0 plain, 1 under the pointer, 2 pressed.
    Q_PROPERTY(int overlay READ overlay WRITE setOverlay NOTIFY overlayChanged)
    // The divider's thickness.
    Q_PROPERTY(qreal hairline READ hairline WRITE setHairline NOTIFY hairlineChanged)
    // The background as painted.
    Q_PROPERTY(QColor color READ color NOTIFY overlayChanged)
public:
    explicit ConversationRowItem(QQuickItem* parent = nullptr);

    [[nodiscard]] QString key() const { return m_key; }
    void setKey(const QString& key);
    [[nodiscard]] bool fold() const { return m_fold; }
    void setFold(bool fold);
    [[nodiscard]] bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    [[nodiscard]] QString name() const { return m_name; }
    void setName(const QString& name);
    [[nodiscard]] QString avatar() const { return m_avatar; }
    void setAvatar(const QString& avatar);
    [[nodiscard]] bool online() const { return m_online; }
    void setOnline(bool online);
    [[nodiscard]] QString prefix() const { return m_prefix; }
    void setPrefix(const QString& prefix);
    [[nodiscard]] QString preview() const { return m_preview; }
    void setPreview(const QString& preview);
    [[nodiscard]] QString liveCall() const { return m_liveCall; }
    void setLiveCall(const QString& liveCall);
    [[nodiscard]] QString time() const { return m_time; }
    void setTime(const QString& time);
    [[nodiscard]] int badge() const { return m_badge; }
    void setBadge(int badge);
    [[nodiscard]] QString countText() const { return m_countText; }
    void setCountText(const QString& countText);
    [[nodiscard]] bool pinned() const { return m_pinned; }
    void setPinned(bool pinned);
    [[nodiscard]] bool selected() const { return m_selected; }
    void setSelected(bool selected);
    [[nodiscard]] bool circleAvatar() const { return m_circleAvatar; }
    void setCircleAvatar(bool circle);
    [[nodiscard]] bool desktop() const { return m_desktop; }
    void setDesktop(bool desktop);
    [[nodiscard]] int overlay() const { return m_overlay; }
    void setOverlay(int overlay);
    [[nodiscard]] qreal hairline() const { return m_hairline; }
    void setHairline(qreal hairline);
    [[nodiscard]] QColor color() const;

Q_SIGNALS:
    void keyChanged();
    void foldChanged();
    void expandedChanged();
    void nameChanged();
    void avatarChanged();
    void onlineChanged();
    void prefixChanged();
    void previewChanged();
    void liveCallChanged();
    void timeChanged();
    void badgeChanged();
    void countTextChanged();
    void pinnedChanged();
    void selectedChanged();
    void circleAvatarChanged();
    void desktopChanged();
    void overlayChanged();
    void hairlineChanged();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void unitSet() override;

private:
    void applyFonts();
    // The part when it shows, given the unit; hidden when it does not.
    QQuickItem* showTilePart(QPointer<QQuickItem>& slot, const char* file, bool shown);

    QString m_key;
    QString m_name;
    QString m_avatar;
    QString m_prefix;
    QString m_preview;
    QString m_liveCall;
    QString m_time;
    QString m_countText;
    int m_badge = 0;
    int m_overlay = 0;
    qreal m_hairline = 1;
    bool m_fold = false;
    bool m_expanded = false;
    bool m_online = false;
    bool m_pinned = false;
    bool m_selected = false;
    bool m_circleAvatar = false;
    bool m_desktop = false;

    // Made on first use.
    QPointer<QQuickItem> m_onlineDot;
    QPointer<QQuickItem> m_prefixText;
    QPointer<QQuickItem> m_callIcon;
    QPointer<QQuickItem> m_foldPart;
    QPointer<QQuickItem> m_mutedIcon;
    QPointer<QQuickItem> m_dot;
    QPointer<QQuickItem> m_count;
};

} // namespace vt
