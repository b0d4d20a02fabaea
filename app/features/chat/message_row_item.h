#pragma once

#include "core/ui/painted_row.h"
#include "features/chat/message_row_hub.h"
#include "features/chat/message_row_node.h"
#include "features/chat/message_row_values.h"

#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The frame of a message row: it places and fills the avatar, the sender's line, the bubble
// and its text (handed over by the row's file as its parts) from the message in one pass
// before the frame, in a message box and a content box it makes itself, and draws the
// avatar's backdrop and placeholder and the bubble's tail itself. A page builds many rows:
// done here, a text row evaluates no binding of its own. The parts few rows show (the time
// line, the role tag, the quote, the sending mark, the presence dot, the system line) are
// made from their files where they show and kept for reuse; a media or card kind's bubble
// is made inside the bubble and follows the row's values.
class MessageRowItem : public vt::PaintedRow {
    Q_OBJECT
    QML_NAMED_ELEMENT(MessageRowFrame)
    // The model's roles, set by the list for each row it shows.
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged REQUIRED)
    // The message at once (a MessageRowData), as the chat page's list hands it over.
    Q_PROPERTY(QVariant row READ row WRITE setRow NOTIFY rowChanged)
    // The message's values one by one, for a page that binds them.
    Q_PROPERTY(vt::MessageRowValues* message READ message CONSTANT)
    // The page's shared values and where the row's requests go; a row without one is given
    // its unit, width and the rest one by one.
    Q_PROPERTY(vt::MessageRowHub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(qint64 key READ key NOTIFY rowChanged)
    // Set by the page.
    Q_PROPERTY(bool circleAvatar READ circleAvatar WRITE setCircleAvatar NOTIFY circleAvatarChanged)
    // The peer's presence, drawn on other people's avatars.
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY onlineChanged)
    // The voice clip playing now in the window.
    Q_PROPERTY(
        QString playingVoice READ playingVoice WRITE setPlayingVoice NOTIFY playingVoiceChanged)
    // The re-edit link under a recalled text of the user's own.
    Q_PROPERTY(bool reeditShown READ reeditShown WRITE setReeditShown NOTIFY reeditShownChanged)
    // A recalled or event message, shown as a centred line.
    Q_PROPERTY(bool isSystem READ isSystem NOTIFY messageChanged)
public:
    explicit MessageRowItem(QQuickItem* parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index);
    [[nodiscard]] QVariant row() const { return m_row; }
    void setRow(const QVariant& row);
    [[nodiscard]] MessageRowValues* message() const { return m_values; }
    [[nodiscard]] MessageRowHub* hub() const { return m_hub; }
    void setHub(MessageRowHub* hub);
    [[nodiscard]] qint64 key() const { return m_values->data().key; }
    [[nodiscard]] bool circleAvatar() const { return m_circleAvatar; }
    void setCircleAvatar(bool circle);
    [[nodiscard]] bool online() const { return m_online; }
    void setOnline(bool online);
    [[nodiscard]] QString playingVoice() const { return m_playingVoice; }
    void setPlayingVoice(const QString& playingVoice);
    [[nodiscard]] bool reeditShown() const { return m_reeditShown; }
    void setReeditShown(bool shown);
    [[nodiscard]] bool isSystem() const { return m_values->data().form == u"system"; }
    // The widest a bubble may be.
    [[nodiscard]] qreal maxBubble() const;

    // Whether the point (in scene coordinates) is on the message itself, where its menu
    // opens: not on the time line, nor on a system line.
    Q_INVOKABLE bool onMessage(QPointF scenePoint) const;
    // Whether the point (in scene coordinates) is on the sender's avatar.
    Q_INVOKABLE bool onAvatar(QPointF scenePoint) const;
    // The link of a text bubble under the point (in scene coordinates), or "".
    Q_INVOKABLE QString linkAt(QPointF scenePoint) const;

Q_SIGNALS:
    void indexChanged();
    void rowChanged();
    void messageChanged();
    void hubChanged();
    void circleAvatarChanged();
    void onlineChanged();
    void playingVoiceChanged();
    void reeditShownChanged();

    void linkActivated(const QString& link);
    // A tap on a media or card bubble.
    void contentTapped();
    // A tap on the sender's avatar.
    void avatarTapped();
    // The failed mark was tapped.
    void resendRequested();
    void reeditRequested();

protected:
    void componentComplete() override;
    void updatePolish() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void unitSet() override;
    void pictureStatusChanged() override;

private Q_SLOTS:
    // A part's size changed.
    void partResized();
    // The hub's shared values taken over.
    void followHub();
    void followReedit();

private:
    // The boxes the parts sit in, and each part in its box.
    void placeParts();
    void applyFonts();
    // The texts given what the layout gives them, while they are still being made.
    void fillTexts();
    void layout();
    // The part of `file` in `slot` when shown (made in `parentItem`, else the row, on first
    // use), else hidden; a made part's size changes lay the row out again.
    QQuickItem* showRowPart(
        QPointer<QQuickItem>& slot, const char* file, bool shown, QQuickItem* parentItem = nullptr);
    // The kind's bubble inside the bubble: made for the form, dropped when the form changes,
    // and given the row's values it follows.
    void syncKind();

    MessageRowValues* m_values;
    QVariant m_row;
    QPointer<MessageRowHub> m_hub;
    QString m_playingVoice;
    int m_index = 0;
    bool m_circleAvatar = false;
    bool m_online = false;
    bool m_reeditShown = false;
    // The sender's name is cut short to its room (it has a set width).
    bool m_senderCut = false;
    // The avatar address the picture was last given.
    QString m_pictureAddress;
    bool m_pictureSet = false;

    // Made with the row: the message under the time line, and in it the content beside the
    // avatar (header, bubble and quote).
    QQuickItem* m_message = nullptr;
    QQuickItem* m_content = nullptr;
    MessageRowDrawing m_drawn;
    // Made where they show.
    QPointer<QQuickItem> m_timeLine;
    QPointer<QQuickItem> m_tag;
    QPointer<QQuickItem> m_quotePart;
    QPointer<QQuickItem> m_systemLine;
    QPointer<QQuickItem> m_mark;
    QPointer<QQuickItem> m_dot;
    QPointer<QQuickItem> m_kind;
    QString m_kindFile;
};

} // namespace vt
