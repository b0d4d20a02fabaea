#pragma once

#include "core/util/owned_task.h"
#include "data/model/contact.h"
#include "domain/contacts/friend_pick_model.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vt {

class AppRouter;
class ContactRepository;
class GroupAdminRepository;
class GroupPickerResults;
class NoticeBus;

template <typename T> class Watch;

// Adds friends to a group: the user's friends that are not members yet, searchable, ticked in
// any number and sent in one call. Closing tells the opener whether members were added.
class GroupMemberPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the group card routes")
    Q_PROPERTY(QString groupId READ groupId CONSTANT)
    Q_PROPERTY(QAbstractItemModel* candidates READ candidates CONSTANT)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(QStringList picked READ picked NOTIFY pickedChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY pickedChanged)
    // The member fetch is running.
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
    // At least one friend ticked and no addition under way.
    Q_PROPERTY(bool canComplete READ canComplete NOTIFY stateChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    // What the page works with.
    struct Services {
        GroupAdminRepository& groups;
        ContactRepository& contacts;
        AppRouter& router;
        NoticeBus& notices;
        GroupPickerResults& pickerResults;
    };

    GroupMemberPickerController(Services services, QString groupId, QObject* parent = nullptr);
    ~GroupMemberPickerController() override;

    [[nodiscard]] QString groupId() const { return m_groupId; }
    [[nodiscard]] FriendPickModel* candidates() { return &m_model; }
    [[nodiscard]] QString keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    [[nodiscard]] QStringList picked() const { return m_picked; }
    [[nodiscard]] int pickedCount() const { return int(m_picked.size()); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool canComplete() const { return !m_picked.isEmpty() && !m_submitting; }
    [[nodiscard]] bool canGoBack() const;

    Q_INVOKABLE void toggle(const QString& userId);
    // Sends the ticked friends in the order ticked; nothing while none is or one is running.
    Q_INVOKABLE void submit();
    // Leaves without adding.
    Q_INVOKABLE void goBack();

    // The friends offered: not members, matching the keyword, by index letter.
    [[nodiscard]] static QList<Contact> candidatesOf(
        const QList<Contact>& friends, const QSet<QString>& memberIds, const QString& keyword);

Q_SIGNALS:
    void keywordChanged();
    void pickedChanged();
    void stateChanged();
    void canGoBackChanged();
    void membersLoaded();
    // An addition ended: done (the page closes) or refused.
    void submitFinished(bool added);

private:
    void rebuild();
    void tell(bool added);
    OwnedTask<> loadMembers();
    OwnedTask<> doSubmit(QStringList ids);

    Services m_services;
    QString m_groupId;
    FriendPickModel m_model;
    std::unique_ptr<Watch<QList<Contact>>> m_friendsWatch;
    QList<Contact> m_friends;
    QSet<QString> m_memberIds;
    QString m_keyword;
    QStringList m_picked;
    bool m_loading = true;
    bool m_submitting = false;
    bool m_told = false;
};

} // namespace vt
