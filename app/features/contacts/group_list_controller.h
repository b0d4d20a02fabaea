#pragma once

#include "core/util/owned_task.h"
#include "data/model/contact.h"
#include "domain/contacts/group_tabs.h"
#include "features/contacts/group_rows_model.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class ContactListModel;
class ContactRepository;
class ConversationRepository;
class Router;
class SessionStore;

// The group list page: four tabs, a keyword search over every group, pull to refresh, and a
// tap that opens the group's chat.
class GroupListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the contacts feature")
    Q_PROPERTY(vt::GroupRowsModel* model READ model CONSTANT)
    Q_PROPERTY(QStringList tabLabelKeys READ tabLabelKeys CONSTANT)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY stateChanged)
    Q_PROPERTY(bool searching READ searching WRITE setSearching NOTIFY stateChanged)
    Q_PROPERTY(QString keyword READ keyword NOTIFY stateChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY sessionChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    Q_PROPERTY(bool canGoBack READ canGoBack CONSTANT)
public:
    GroupListController(ContactListModel& groups, ContactRepository& contacts,
        ConversationRepository& conversations, SessionStore& session, Router& router,
        QObject* parent = nullptr);
    ~GroupListController() override;

    [[nodiscard]] GroupRowsModel* model() { return &m_model; }
    [[nodiscard]] static QStringList tabLabelKeys();
    [[nodiscard]] int tab() const { return int(m_tab); }
    void setTab(int tab);
    [[nodiscard]] bool searching() const { return m_searching; }
    // Turning the search off clears the keyword and goes back to "all".
    void setSearching(bool searching);
    [[nodiscard]] const QString& keyword() const { return m_keyword; }
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] bool refreshing() const { return m_refreshing; }

    // The search field's text, applied (submitted, the search button, or emptied).
    Q_INVOKABLE void applyKeyword(const QString& text);
    // The page's first frame.
    Q_INVOKABLE void shown();
    // Pull to refresh: a new sync even after an earlier one.
    Q_INVOKABLE void refresh();
    OwnedTask<> sync();
    Q_INVOKABLE void open(int row);
    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE void goBack();
    OwnedTask<> openGroup(Contact group);

Q_SIGNALS:
    void stateChanged();
    void sessionChanged();
    void refreshingChanged();

private:
    void recompute();

    ContactListModel& m_groups;
    ContactRepository& m_contacts;
    ConversationRepository& m_conversations;
    SessionStore& m_session;
    QPointer<Router> m_router;
    GroupRowsModel m_model;
    GroupTab m_tab = GroupTab::All;
    bool m_searching = false;
    QString m_keyword;
    bool m_synced = false;
    bool m_refreshing = false;
};

} // namespace vt
