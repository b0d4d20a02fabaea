#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("features/chat/chat_message_actions.h")

class QQuickImageBase;
class QQuickRectangle;
class QQuickText;

namespace vt {

class ChatMessageActions;

// What every row of a chat page shares: the page's unit, the avatars' shape, the peer's
// presence, the voice clip playing, the rows' width and the actions behind the re-edit link;
// and what a row asks of the page, with the row's number. One object for the page rather
// than the same bindings and handlers on every row.
class MessageRowHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal unit MEMBER m_unit NOTIFY changed)
    Q_PROPERTY(qreal rowWidth MEMBER m_rowWidth NOTIFY changed)
    Q_PROPERTY(bool circleAvatar MEMBER m_circleAvatar NOTIFY changed)
    Q_PROPERTY(bool online MEMBER m_online NOTIFY changed)
    Q_PROPERTY(QString playingVoice MEMBER m_playingVoice NOTIFY changed)
    Q_PROPERTY(vt::ChatMessageActions* actions READ actions WRITE setActions NOTIFY reeditChanged)
public:
    using QObject::QObject;

    [[nodiscard]] qreal unit() const { return m_unit; }
    [[nodiscard]] qreal rowWidth() const { return m_rowWidth; }
    [[nodiscard]] bool circleAvatar() const { return m_circleAvatar; }
    [[nodiscard]] bool online() const { return m_online; }
    [[nodiscard]] QString playingVoice() const { return m_playingVoice; }
    [[nodiscard]] ChatMessageActions* actions() const { return m_actions; }
    void setActions(ChatMessageActions* actions);
    // The row with this key shows the re-edit link.
    [[nodiscard]] bool reeditable(qint64 key) const;

Q_SIGNALS:
    // A shared value changed.
    void changed();
    // The rows with a re-edit link changed.
    void reeditChanged();

    void linkActivated(const QString& link);
    void contentTapped(int row);
    void avatarTapped(int row);
    void resendRequested(int row);
    void reeditRequested(int row);

private:
    qreal m_unit = 1;
    qreal m_rowWidth = 0;
    bool m_circleAvatar = false;
    bool m_online = false;
    QString m_playingVoice;
    QPointer<ChatMessageActions> m_actions;
    QMetaObject::Connection m_reeditConnection;
};

// The frame of a message row: it makes the avatar, the sender's line, the bubble and its text
// (each named as the tests and the list find them), places and fills them from the row's
// roles in one pass before the frame, and draws the avatar's backdrop and placeholder and
// the bubble's tail itself. A page builds many rows: done here, a text row evaluates no
// binding of its own. The parts few rows show (the time line, the role tag, the
// quote, the sending mark, the presence dot, the system line) are made from their files
// where they show and kept for reuse; a media or card kind's bubble is made inside the
// bubble and follows the row's values.
class MessageRowItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(MessageRowFrame)
    // The model's roles, set by the list for each row it shows.
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged REQUIRED)
    // All the roles below at once (a MessageRowData), as the chat page's list hands them over.
    Q_PROPERTY(QVariant row READ row WRITE setRow NOTIFY rowChanged)
    // The page's shared values and where the row's requests go; a row without one is given
    // its unit, width and the rest one by one.
    Q_PROPERTY(vt::MessageRowHub* hub READ hub WRITE setHub NOTIFY hubChanged)
    Q_PROPERTY(qint64 key READ key NOTIFY rowChanged)
    Q_PROPERTY(QString form READ form WRITE setForm NOTIFY formChanged)
    Q_PROPERTY(QString type READ type WRITE setType NOTIFY typeChanged)
    Q_PROPERTY(bool mine READ mine WRITE setMine NOTIFY mineChanged)
    Q_PROPERTY(QString senderName READ senderName WRITE setSenderName NOTIFY senderNameChanged)
    Q_PROPERTY(QString avatar READ avatar WRITE setAvatar NOTIFY avatarChanged)
    Q_PROPERTY(QString time READ time WRITE setTime NOTIFY timeChanged)
    Q_PROPERTY(QString divider READ divider WRITE setDivider NOTIFY dividerChanged)
    Q_PROPERTY(QString systemText READ systemText WRITE setSystemText NOTIFY systemTextChanged)
    Q_PROPERTY(QString body READ body WRITE setBody NOTIFY bodyChanged)
    Q_PROPERTY(bool links READ links WRITE setLinks NOTIFY linksChanged)
    Q_PROPERTY(QString quote READ quote WRITE setQuote NOTIFY quoteChanged)
    Q_PROPERTY(QString boxLabel READ boxLabel WRITE setBoxLabel NOTIFY boxLabelChanged)
    Q_PROPERTY(QVariant payload READ payload WRITE setPayload NOTIFY payloadChanged)
    Q_PROPERTY(QString status READ status WRITE setStatus NOTIFY statusChanged)
    // 1 owner, 2 manager, 3 member (no tag).
    Q_PROPERTY(int roleTag READ roleTag WRITE setRoleTag NOTIFY roleTagChanged)
    Q_PROPERTY(qreal unit READ unit WRITE setUnit NOTIFY unitChanged)
    Q_PROPERTY(qreal u READ unit NOTIFY unitChanged)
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
    Q_PROPERTY(bool isSystem READ isSystem NOTIFY formChanged)
public:
    explicit MessageRowItem(QQuickItem* parent = nullptr);

    [[nodiscard]] int index() const { return m_index; }
    [[nodiscard]] QVariant row() const;
    void setRow(const QVariant& row);
    [[nodiscard]] MessageRowHub* hub() const { return m_hub; }
    void setHub(MessageRowHub* hub);
    [[nodiscard]] qint64 key() const { return m_key; }
    void setIndex(int index);
    [[nodiscard]] QString form() const { return m_form; }
    void setForm(const QString& form);
    [[nodiscard]] QString type() const { return m_type; }
    void setType(const QString& type);
    [[nodiscard]] bool mine() const { return m_mine; }
    void setMine(bool mine);
    [[nodiscard]] QString senderName() const { return m_senderName; }
    void setSenderName(const QString& senderName);
    [[nodiscard]] QString avatar() const { return m_avatar; }
    void setAvatar(const QString& avatar);
    [[nodiscard]] QString time() const { return m_time; }
    void setTime(const QString& time);
    [[nodiscard]] QString divider() const { return m_divider; }
    void setDivider(const QString& divider);
    [[nodiscard]] QString systemText() const { return m_systemText; }
    void setSystemText(const QString& systemText);
    [[nodiscard]] QString body() const { return m_body; }
    void setBody(const QString& body);
    [[nodiscard]] bool links() const { return m_links; }
    void setLinks(bool links);
    [[nodiscard]] QString quote() const { return m_quote; }
    void setQuote(const QString& quote);
    [[nodiscard]] QString boxLabel() const { return m_boxLabel; }
    void setBoxLabel(const QString& boxLabel);
    [[nodiscard]] QVariant payload() const { return m_payload; }
    void setPayload(const QVariant& payload);
    [[nodiscard]] QString status() const { return m_status; }
    void setStatus(const QString& status);
    [[nodiscard]] int roleTag() const { return m_roleTag; }
    void setRoleTag(int roleTag);
    [[nodiscard]] qreal unit() const { return m_unit; }
    void setUnit(qreal unit);
    [[nodiscard]] bool circleAvatar() const { return m_circleAvatar; }
    void setCircleAvatar(bool circle);
    [[nodiscard]] bool online() const { return m_online; }
    void setOnline(bool online);
    [[nodiscard]] QString playingVoice() const { return m_playingVoice; }
    void setPlayingVoice(const QString& playingVoice);
    [[nodiscard]] bool reeditShown() const { return m_reeditShown; }
    void setReeditShown(bool shown);
    [[nodiscard]] bool isSystem() const { return m_form == u"system"; }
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
    void hubChanged();
    void formChanged();
    void typeChanged();
    void mineChanged();
    void senderNameChanged();
    void avatarChanged();
    void timeChanged();
    void dividerChanged();
    void systemTextChanged();
    void bodyChanged();
    void linksChanged();
    void quoteChanged();
    void boxLabelChanged();
    void payloadChanged();
    void statusChanged();
    void roleTagChanged();
    void unitChanged();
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
    void classBegin() override;
    void componentComplete() override;
    void updatePolish() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private Q_SLOTS:
    void pictureStatusChanged();
    // A part's size changed.
    void relayout();
    // The hub's shared values taken over.
    void followHub();
    void followReedit();

private:
    void makeParts();
    void applyFonts();
    // The texts given what the layout gives them, while they are still being made.
    void fillTexts();
    void layout();
    // The part of `file` in `slot` when shown (made in `parentItem`, else the row, on first
    // use), else hidden; a made part's size changes lay the row out again.
    QQuickItem* showPart(
        QPointer<QQuickItem>& slot, const char* file, bool shown, QQuickItem* parentItem = nullptr);
    // The kind's bubble inside the bubble: made for the form, dropped when the form changes,
    // and given the row's values it follows.
    void syncKind();

    QString m_form;
    QString m_type;
    QString m_senderName;
    QString m_avatar;
    QString m_time;
    QString m_divider;
    QString m_systemText;
    QString m_body;
    QString m_quote;
    QString m_boxLabel;
    QVariant m_payload;
    QString m_status;
    QString m_playingVoice;
    QVariant m_row;
    QPointer<MessageRowHub> m_hub;
    qint64 m_key = -1;
    int m_index = 0;
    int m_roleTag = 3;
    qreal m_unit = 1;
    bool m_mine = false;
    bool m_links = false;
    bool m_circleAvatar = false;
    bool m_online = false;
    bool m_reeditShown = false;
    // The unit the texts' fonts were last sized for.
    qreal m_fontUnit = -1;
    // The sender's name is cut short to its room (it has a set width).
    bool m_senderCut = false;
    // The avatar address the picture was last given.
    QString m_pictureAddress;
    bool m_pictureSet = false;

    // Made with the row.
    QQuickItem* m_message = nullptr;
    QQuickItem* m_content = nullptr;
    QQuickImageBase* m_picture = nullptr;
    QQuickText* m_senderLine = nullptr;
    QQuickText* m_senderTime = nullptr;
    QQuickRectangle* m_bubble = nullptr;
    QQuickText* m_text = nullptr;
    // Made and begun, to complete with the row.
    QList<QQuickItem*> m_begunParts;
    // What the frame draws, as the layout left it: places are those of the items the parts
    // sit in (the message, the avatar, the content, the tail's box), each in its parent's.
    struct Drawn {
        bool shown = false;
        QPointF message;
        QRectF avatar;
        qreal avatarRadius = 0;
        QColor avatarColor;
        // The placeholder, while the picture is not there.
        bool person = true;
        QRectF personBox;
        QColor personColor;
        QPointF content;
        bool tail = false;
        QRectF tailBox;
        QPointF squareAt;
        qreal square = 0;
        QColor tailColor;
    };
    Drawn m_drawn;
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
