#pragma once

#include "core/util/owned_task.h"
#include "data/model/contact.h"
#include "domain/contacts/friend_pick_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vt {

class ApiClient;
class ContactRepository;
class GroupAdminRepository;
class Router;
template <typename T> class Watch;

// Picks friends for a new group chat and creates it. The picked ids keep their picking order
// and survive searching; a submission runs at most once at a time.
class UserSelectionController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home routes")
    Q_PROPERTY(QAbstractItemModel* friends READ friends CONSTANT)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(QStringList picked READ picked NOTIFY pickedChanged)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY pickedChanged)
    // The picked friends that are current friends, in picking order: [{userId, title, avatar}].
    Q_PROPERTY(QVariantList pickedFriends READ pickedFriends NOTIFY pickedChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY stateChanged)
    // "common.searchNone" with a keyword, else "common.none"; shown when no friend is.
    Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY keywordChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack CONSTANT)
public:
    UserSelectionController(ContactRepository& contacts, GroupAdminRepository& groups,
        ApiClient& api, Router& router, QStringList presetIds, QObject* parent = nullptr);
    ~UserSelectionController() override;

    [[nodiscard]] FriendPickModel* friends() { return &m_model; }
    [[nodiscard]] QString keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    [[nodiscard]] QStringList picked() const { return m_picked; }
    [[nodiscard]] int pickedCount() const { return int(m_picked.size()); }
    [[nodiscard]] QVariantList pickedFriends() const;
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool canSubmit() const { return !m_picked.isEmpty() && !m_submitting; }
    [[nodiscard]] QString emptyKey() const;

    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void toggle(const QString& userId);
    Q_INVOKABLE void submit();

    // Friends whose name, real name, pinyin or account holds the keyword (trimmed, lower
    // case; every friend for an empty one), by index letter, ties in list order.
    [[nodiscard]] static QList<Contact> shownFriends(
        const QList<Contact>& friends, const QString& keyword);

Q_SIGNALS:
    void keywordChanged();
    void pickedChanged();
    void submittingChanged();
    void stateChanged();
    // A creation finished (done or refused); for tests and the page.
    void submitFinished(bool created);

private:
    void rebuild();
    void setSubmitting(bool on);
    OwnedTask<> doSubmit(QStringList ids);

    ContactRepository& m_contacts;
    GroupAdminRepository& m_groups;
    ApiClient& m_api;
    QPointer<Router> m_router;
    std::unique_ptr<Watch<QList<Contact>>> m_watch;
    QList<Contact> m_friends;
    FriendPickModel m_model;
    QStringList m_picked;
    QString m_keyword;
    bool m_submitting = false;
};

} // namespace vt
