#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

class UserDetailController;

// The card's own part of a profile page: what loads and what the user sees of the person.
// Read-only; it follows its controller.
class UserDetailCard : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a user detail controller")
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    // The empty state's caption: the error, else "No data".
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // A card is shown (not loading, not failed, a user with an id).
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString displayName READ displayName NOTIFY changed)
    Q_PROPERTY(QString account READ account NOTIFY changed)
    Q_PROPERTY(QString location READ location NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY changed)
public:
    UserDetailCard(const UserDetailController& page, QObject* parent);

    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool failed() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] bool shown() const;
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString account() const;
    [[nodiscard]] QString location() const;
    [[nodiscard]] QString avatar() const;
    [[nodiscard]] bool circleAvatar() const;

Q_SIGNALS:
    void changed();

private:
    const UserDetailController& m_page;
};

// Which of the page's actions are offered now, and whether one is under way.
class UserDetailOffers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a user detail controller")
    Q_PROPERTY(bool canSend READ canSend NOTIFY changed)
    Q_PROPERTY(bool canWebrtc READ canWebrtc NOTIFY changed)
    Q_PROPERTY(bool canCall READ canCall NOTIFY changed)
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY changed)
    // The "more" menu: report, block list, delete.
    Q_PROPERTY(bool showMore READ showMore NOTIFY changed)
    Q_PROPERTY(bool showFriendData READ showFriendData NOTIFY changed)
    // A friend request or delete is under way: its controls are disabled.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    UserDetailOffers(const UserDetailController& page, QObject* parent);

    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool canWebrtc() const;
    [[nodiscard]] bool canCall() const;
    [[nodiscard]] bool canAdd() const;
    [[nodiscard]] bool showMore() const;
    [[nodiscard]] bool showFriendData() const;
    [[nodiscard]] bool busy() const;

Q_SIGNALS:
    void changed();

private:
    const UserDetailController& m_page;
};

// The member-management block of a card opened from a group.
class UserDetailManage : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("part of a user detail controller")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString groupName READ groupName NOTIFY changed)
    Q_PROPERTY(QString roleKey READ roleKey NOTIFY changed)
    Q_PROPERTY(int role READ role NOTIFY changed)
    Q_PROPERTY(QString muted READ muted NOTIFY changed)
    Q_PROPERTY(bool owner READ owner NOTIFY changed)
    Q_PROPERTY(bool manager READ manager NOTIFY changed)
public:
    UserDetailManage(const UserDetailController& page, QObject* parent);

    [[nodiscard]] bool shown() const;
    [[nodiscard]] QString groupName() const;
    [[nodiscard]] QString roleKey() const;
    [[nodiscard]] int role() const;
    [[nodiscard]] QString muted() const;
    [[nodiscard]] bool owner() const;
    [[nodiscard]] bool manager() const;

Q_SIGNALS:
    void changed();

private:
    const UserDetailController& m_page;
};

} // namespace vt
