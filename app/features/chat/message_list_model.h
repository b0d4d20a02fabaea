#pragma once

#include "data/model/message.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class Clock;

// What a row of the message list shows of one message, handed to the row as one value: a
// list row takes it in one step rather than one role at a time.
struct MessageRowData {
    qint64 key = -1;
    QString form;
    QString type;
    QString senderName;
    QString avatar;
    QString time;
    QString divider;
    QString systemText;
    QString body;
    QString quote;
    QString boxLabel;
    QString status;
    QVariant payload;
    int roleTag = 3;
    bool mine = false;
    bool links = false;
};

// The rows of a chat page: the message window, newest first (row 0 at the bottom of a
// reversed list). A new window is laid over the old one by diff: rows are inserted, moved,
// changed and removed one by one, never reset, so the view keeps its place and one new
// message costs one row. Each row carries the time divider that stands above it.
class MessageListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // QML sees only the row as one value ("row"); the rest are read by number, or by name
    // through a model that shows them one by one (eachRoleNames).
    enum Role {
        KeyRole = Qt::UserRole + 1, // local row id: stable while the row lives
        // "system" (recalled or event line), "text", or the bubble of the kind: "image",
        // "emoji", "video", "voice", "file", "location", "contact", "webrtc", "tunora",
        // "news"; "unsupported" for any other kind
        FormRole,
        TypeRole, // the message type as stored
        MineRole, // sent by the signed-in user
        SenderNameRole, // the sender's display name
        AvatarRole, // the sender's avatar address (http or https only)
        TimeRole, // the header time of other people's messages
        DividerRole, // the time line above this message, empty for none
        SystemTextRole, // the text of a system line
        ReeditRole, // a recalled message of the user's own (the re-edit link may show)
        BodyRole, // a text bubble's text: plain, or markup built here from escaped pieces
        LinksRole, // the body holds links (markup) rather than plain text
        QuoteRole, // a text message's quote line, empty for none
        BoxLabelRole, // a media or card message in words ("[Image]"), for its accessible name
        StatusRole, // "going", "sent" or "failed"
        RoleTagRole, // 1 owner, 2 manager, 3 member (no tag)
        ServerIdRole, // 0 when none
        PayloadRole, // what the kind's bubble shows: a map of its fields (empty for text)
        RowRole, // all a row shows, as a MessageRowData
        LastRole
    };
    Q_ENUM(Role)

    MessageListModel(const AppI18n& i18n, const Clock& clock, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    // The names of every role but the row, for rows that take the roles one by one.
    [[nodiscard]] static QHash<int, QByteArray> eachRoleNames();
    [[nodiscard]] int count() const { return int(m_rows.size()); }

    // The signed-in user, for the own-message side and marks.
    void setMe(const QString& me) { m_me = me; }
    // The window, oldest first. `hasMore`: older history may follow (no closing divider).
    void setWindow(const QList<Message>& oldestFirst, bool hasMore);
    [[nodiscard]] const Message& messageAt(int row) const { return m_rows.at(row).message; }

    // A text bubble's body: the plain text when it holds no link, else markup with the
    // emoji and plain pieces escaped and the links as anchors.
    struct Body {
        QString text;
        bool links = false;
    };
    [[nodiscard]] static Body bodyOf(const QString& content);
    // The body a row shows: none for anything but a text that stands (not recalled).
    [[nodiscard]] static Body shownBody(const Message& m);
    // The bubble a message shows as (the form role).
    [[nodiscard]] static QString formOf(const Message& m);

Q_SIGNALS:
    void countChanged();

private:
    struct Row {
        Message message;
        QString divider;
        Body body;
        [[nodiscard]] qint64 key() const { return message.localId().value_or(-1); }
    };
    [[nodiscard]] QString systemText(const Message& m) const;
    [[nodiscard]] QString boxLabel(const Message& m) const;
    [[nodiscard]] QVariantMap payloadOf(const Message& m) const;
    [[nodiscard]] int roleOf(const Message& m) const;
    [[nodiscard]] bool mine(const Message& m) const;
    [[nodiscard]] QString quoteOf(const Message& m) const;
    [[nodiscard]] MessageRowData rowData(const Row& row) const;

    const AppI18n& m_i18n;
    const Clock& m_clock;
    QString m_me;
    QList<Row> m_rows;
};

} // namespace vt

Q_DECLARE_METATYPE(vt::MessageRowData)
