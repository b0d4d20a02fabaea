#pragma once

#include "core/util/owned_task.h"
#include "data/model/friend_apply.h"
#include "features/people/people_page_controller.h"
#include "features/people/people_row_model.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppRouter;
class ConversationRepository;
class Dialogs;
class FriendApplyRepository;
class NoticeBus;
class PendingApplyCount;
class SessionStore;

// Friend requests in two tabs (received, sent), ten to a page, and the answer to a received
// one; after each answer the contacts badge is counted again and the page reloaded.
class NewFriendsController : public vt::PeoplePageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the people routes")
    Q_PROPERTY(vt::PeopleRowModel* rows READ rows CONSTANT)
    // 0 received, 1 sent.
    Q_PROPERTY(int tab READ tab NOTIFY stateChanged)
    Q_PROPERTY(int page READ page NOTIFY stateChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    // "1 / 2"; empty when there is one page.
    Q_PROPERTY(QString pagerText READ pagerText NOTIFY stateChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY stateChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY stateChanged)
    // An answer is under way: the option buttons are disabled.
    Q_PROPERTY(bool answering READ answering NOTIFY stateChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar CONSTANT)
public:
    // What the page works with.
    struct Services {
        FriendApplyRepository& applies;
        PendingApplyCount& pendingApplies;
        ConversationRepository& conversations;
        SessionStore& session;
        AppRouter& router;
        NoticeBus& notices;
        Dialogs& dialogs;
    };

    NewFriendsController(Services services, QObject* parent = nullptr);

    [[nodiscard]] PeopleRowModel* rows() { return &m_rows; }
    [[nodiscard]] int tab() const { return m_tab == ApplyTab::received ? 0 : 1; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] int total() const { return m_total; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString pagerText() const;
    [[nodiscard]] bool canPrevious() const { return m_page > 1 && !m_loading; }
    [[nodiscard]] bool canNext() const { return m_page < pageCount() && !m_loading; }
    [[nodiscard]] bool answering() const { return m_answering; }
    [[nodiscard]] bool circleAvatar() const;

    // The action a request row shows on a tab.
    [[nodiscard]] static QString actionOf(ApplyTab tab, qint64 status);

    Q_INVOKABLE void selectTab(int tab);
    // 0: the current page.
    Q_INVOKABLE void loadPage(int page = 0);
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    Q_INVOKABLE void respond(const QString& requestId, bool agree);
    // Asks over `context` whether to agree to or refuse a received request, then answers it.
    Q_INVOKABLE void answer(const QString& requestId, QQuickItem* context);
    Q_INVOKABLE void openUser(const QString& userId);
    Q_INVOKABLE void openChat(int row);
    Q_INVOKABLE void openSearch();

Q_SIGNALS:
    void stateChanged();
    // For tests: a page settled, an answer finished.
    void pageLoaded();
    void responded();

private:
    OwnedTask<> doLoad(int page);
    OwnedTask<> doRespond(QString requestId, bool agree);
    OwnedTask<> doAnswer(QString requestId, QPointer<QQuickItem> context);
    OwnedTask<> doOpenChat(PeopleRow row);

    Services m_services;
    PeopleRowModel m_rows;
    ApplyTab m_tab = ApplyTab::received;
    int m_page = 1;
    int m_total = 0;
    bool m_loading = false;
    bool m_answering = false;
    quint64 m_generation = 0;
};

} // namespace vt
