#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

Q_MOC_INCLUDE("features/chat/chat_message_actions.h")

namespace vt {

class ChatMessageActions;

// What every row of a chat page shares: the page's unit and type scale, the avatars' shape, the
// peer's presence, the voice clip playing, the rows' width and the actions behind the re-edit link;
// and what a row asks of the page, with the row's number. One object for the page rather
// than the same bindings and handlers on every row.
class MessageRowHub : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal unit MEMBER m_unit NOTIFY changed)
    Q_PROPERTY(bool desktopType MEMBER m_desktopType NOTIFY changed)
    Q_PROPERTY(qreal rowWidth MEMBER m_rowWidth NOTIFY changed)
    Q_PROPERTY(bool circleAvatar MEMBER m_circleAvatar NOTIFY changed)
    Q_PROPERTY(bool online MEMBER m_online NOTIFY changed)
    Q_PROPERTY(QString playingVoice MEMBER m_playingVoice NOTIFY changed)
    Q_PROPERTY(vt::ChatMessageActions* actions READ actions WRITE setActions NOTIFY reeditChanged)
public:
    using QObject::QObject;

    [[nodiscard]] qreal unit() const { return m_unit; }
    [[nodiscard]] bool desktopType() const { return m_desktopType; }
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
    bool m_desktopType = false;
    qreal m_rowWidth = 0;
    bool m_circleAvatar = false;
    bool m_online = false;
    QString m_playingVoice;
    QPointer<ChatMessageActions> m_actions;
    QMetaObject::Connection m_reeditConnection;
};

} // namespace vt
