#pragma once

#include "core/util/owned_task.h"
#include "data/model/group_member.h"
#include "domain/chat/group_permissions.h"
#include "features/group_members/group_members_model.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class AppRouter;
class Clock;
class ContactLists;
class ConversationRepository;
class GroupAdminRepository;
class GroupMemberSheets;
class NoticeBus;
class SessionStore;

// The members page of one group: the list with roles and mute marks, the search, profile
// taps as the group allows them, and the owner's and managers' member options. Member
// actions change nothing locally; the list follows when the load after them returns.
class GroupMembersController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the route")
    Q_PROPERTY(vt::GroupMembersModel* members READ members CONSTANT)
    Q_PROPERTY(QString groupId READ groupId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
    // Nothing to list: the last load failed, or no member matches.
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY stateChanged)
    // A member action's request is under way; the options stay closed until it ends.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    struct Services {
        GroupAdminRepository& groups;
        ConversationRepository& conversations;
        SessionStore& session;
        ContactLists& contacts;
        AppRouter& router;
        NoticeBus& notices;
        AppI18n& i18n;
        GroupMemberSheets& sheets;
        Clock& clock;
    };

    GroupMembersController(Services services, QString groupId, QObject* parent = nullptr);

    [[nodiscard]] GroupMembersModel* members() { return &m_model; }
    [[nodiscard]] const QString& groupId() const { return m_groupId; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool failed() const { return m_failed; }
    [[nodiscard]] bool empty() const;
    [[nodiscard]] const QString& keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] GroupPermissions permissions() const { return m_permissions; }
    [[nodiscard]] bool profilesOpen() const { return m_profilesOpen; }
    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE void goBack();

    // Members, the group setting and the user's rights; a later load wins over an earlier.
    Q_INVOKABLE void load();
    // The member's profile when the group allows it, else the "group.userAuth" toast.
    Q_INVOKABLE void openMember(const QString& memberId);
    // The member's options over `context`, then the chosen step.
    Q_INVOKABLE void openActions(const QString& memberId, QQuickItem* context);

Q_SIGNALS:
    void stateChanged();
    void busyChanged();
    void canGoBackChanged();
    // A load ended (`ok` false when it failed).
    void loaded(bool ok);
    // An options flow ended: its answer ("" when nothing was chosen) and whether its server
    // step succeeded.
    void actionFinished(const QString& answer, bool ok);

private:
    OwnedTask<> doLoad();
    OwnedTask<> doActions(QString memberId, QPointer<QQuickItem> context);
    OwnedTask<bool> changeOwner(GroupMember member, QPointer<QQuickItem> context);
    OwnedTask<bool> toggleManager(GroupMember member, QPointer<QQuickItem> context);
    OwnedTask<bool> applyNoSpeak(GroupMember member, QPointer<QQuickItem> context);
    OwnedTask<bool> confirmRemove(GroupMember member, QPointer<QQuickItem> context);
    // A refused step: logged with its description and toasted.
    void refused(const QString& what, const QString& message);

    [[nodiscard]] const GroupMember* find(const QString& memberId) const;
    void rebuild();
    void setBusy(bool on);

    Services m_services;
    QString m_groupId;
    GroupMembersModel m_model;
    QList<GroupMember> m_all;
    GroupPermissions m_permissions;
    qint64 m_storedRole = 0;
    bool m_membersLoaded = false;
    bool m_profilesOpen = true;
    bool m_loading = true;
    bool m_failed = false;
    bool m_busy = false;
    QString m_keyword;
    int m_generation = 0;
};

} // namespace vt
