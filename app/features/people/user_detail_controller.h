#pragma once

#include "core/util/owned_task.h"
#include "data/db/query_watch.h"
#include "data/model/contact.h"
#include "data/model/user_detail.h"
#include "domain/contacts/user_detail_actions.h"
#include "domain/contacts/user_group_manage.h"
#include "features/people/people_page_controller.h"
#include "features/people/profile_load.h"
#include "features/people/user_detail_state.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

#include <QQuickItem>

class QQuickItem;

namespace vt {

class AppI18n;
class AppRouter;
class BackgroundHealth;
class CallController;
class Clock;
class ContactRepository;
class ConversationRepository;
class CredentialStore;
class Dialogs;
class FriendDataResults;
class GroupCallBusy;
class MemberAdminActions;
class NoticeBus;
class PermissionGuide;
class ProfileSeams;
class SessionStore;
class UrlLauncher;

// A user's profile card: loads the user's details (the latest load wins), offers the actions
// the run mode and friendship allow and carries them out. Routed, or embedded in the desktop
// contacts pane.
class UserDetailController : public vt::PeoplePageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the people routes")
    Q_PROPERTY(QString userId READ userId CONSTANT)
    Q_PROPERTY(QString groupId READ groupId CONSTANT)
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    // What the page shows of the person, which actions it offers, and the member block.
    Q_PROPERTY(vt::UserDetailCard* card READ card CONSTANT)
    Q_PROPERTY(vt::UserDetailOffers* offers READ offers CONSTANT)
    Q_PROPERTY(vt::UserDetailManage* manage READ manage CONSTANT)
public:
    // What the card works with.
    struct Services {
        ContactRepository& contacts;
        ConversationRepository& conversations;
        MemberAdminActions& memberAdmin;
        SessionStore& session;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
        Clock& clock;
        CallController& calls;
        GroupCallBusy& groupCallBusy;
        UrlLauncher& launcher;
        ProfileSeams& seams;
        FriendDataResults& friendData;
        Dialogs& dialogs;
        PermissionGuide& permissions;
        BackgroundHealth& health;
        const CredentialStore& prefs;
    };

    UserDetailController(Services services, QString userId, QString groupId, bool embedded,
        QObject* parent = nullptr);

    [[nodiscard]] QString userId() const { return m_userId; }
    [[nodiscard]] QString groupId() const { return m_groupId; }
    [[nodiscard]] bool embedded() const { return m_embedded; }
    [[nodiscard]] UserDetailCard* card() const { return m_card; }
    [[nodiscard]] UserDetailOffers* offers() const { return m_offers; }
    [[nodiscard]] UserDetailManage* manage() const { return m_manage; }
    [[nodiscard]] bool loading() const { return m_profile.loading; }
    [[nodiscard]] bool failed() const { return m_profile.failed; }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] bool shown() const;
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString account() const;
    [[nodiscard]] QString location() const;
    [[nodiscard]] QString avatar() const;
    [[nodiscard]] bool canSend() const { return actions().send; }
    [[nodiscard]] bool canWebrtc() const { return actions().webrtc; }
    [[nodiscard]] bool canCall() const { return actions().call; }
    [[nodiscard]] bool canAdd() const { return actions().add; }
    [[nodiscard]] bool showMore() const { return actions().del; }
    [[nodiscard]] bool showFriendData() const;
    [[nodiscard]] bool showManage() const { return manageBlock().has_value(); }
    [[nodiscard]] QString manageGroupName() const;
    [[nodiscard]] QString manageRoleKey() const;
    [[nodiscard]] int manageRole() const;
    [[nodiscard]] QString manageMuted() const;
    [[nodiscard]] bool manageOwner() const;
    [[nodiscard]] bool manageManager() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] bool circleAvatar() const;

    // The actions of the card as shown now (none without a loaded user).
    [[nodiscard]] UserDetailActions actions() const;
    [[nodiscard]] std::optional<UserGroupManageBlock> manageBlock() const;
    [[nodiscard]] const std::optional<UserDetail>& detail() const { return m_profile.detail; }

    Q_INVOKABLE void load();
    Q_INVOKABLE void openAvatar();
    Q_INVOKABLE void openFriendData();
    Q_INVOKABLE void sendMessage();
    // The verification text the user typed; blank only toasts.
    Q_INVOKABLE void addFriend(const QString& entry);
    Q_INVOKABLE void dial();
    // 0 voice, 1 video.
    // `context` is the asking page: the permission steps stop once it has gone.
    Q_INVOKABLE void startCall(int video, QQuickItem* context);
    // The report sheet over `context`.
    Q_INVOKABLE void report(QQuickItem* context);
    Q_INVOKABLE void deleteFriend(bool blacklist);
    // The "more" menu under `anchor`: report, block list (confirmed first), delete (with its
    // sheet). The menu and what follows open over `context`.
    Q_INVOKABLE void openMore(QQuickItem* context, QQuickItem* anchor);
    // Asks over `context` for the verification text, then sends the request.
    Q_INVOKABLE void askAddFriend(QQuickItem* context);
    // Asks over `context` for a voice or a video call, then starts it.
    Q_INVOKABLE void chooseCall(QQuickItem* context);
    // kind: "mute", "manager" or "remove"; the flow's sheets open over `context`.
    Q_INVOKABLE void manageMember(const QString& kind, QQuickItem* context);

Q_SIGNALS:
    void stateChanged();
    void busyChanged();
    // The embedded card asks its pane to close (after the friend was deleted).
    void closeRequested();
    // For tests: a load settled, an action flow ended.
    void loaded();
    void actionFinished(const QString& action);

private:
    OwnedTask<> doLoad();
    OwnedTask<> doSend();
    OwnedTask<> doAdd(QString entry);
    OwnedTask<> doDelete(bool blacklist);
    OwnedTask<> doCall(bool video, QPointer<QQuickItem> context);
    OwnedTask<> doManage(QString kind, QPointer<QQuickItem> context);
    OwnedTask<> doMore(QPointer<QQuickItem> context, QPointer<QQuickItem> anchor);
    OwnedTask<> doAskAdd(QPointer<QQuickItem> context);
    OwnedTask<> doChooseCall(QPointer<QQuickItem> context);
    void watchFriendship();
    void setBusy(bool on);
    void leave();

    Services m_services;
    QString m_userId;
    QString m_groupId;
    bool m_embedded = false;
    ProfileLoad m_profile;
    std::unique_ptr<Watch<QList<Contact>>> m_friends;
    std::optional<bool> m_listedAsFriend;
    bool m_busy = false;
    UserDetailCard* m_card = nullptr;
    UserDetailOffers* m_offers = nullptr;
    UserDetailManage* m_manage = nullptr;
};

} // namespace vt
