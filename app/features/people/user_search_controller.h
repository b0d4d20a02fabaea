#pragma once

#include "core/util/owned_task.h"
#include "data/model/user_search_result.h"
#include "features/people/people_page_controller.h"
#include "features/people/people_row_model.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class AppRouter;
class NoticeBus;
class SearchRepository;

// Finds users on the server by keyword; a found friend can be messaged, anyone's profile
// opened. A newer search's answer wins over an older one.
class UserSearchController : public vt::PeoplePageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the people routes")
    Q_PROPERTY(vt::PeopleRowModel* results READ results CONSTANT)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool searched READ searched NOTIFY stateChanged)
    // "friend.searchNoData" after a search, "common.none" before.
    Q_PROPERTY(QString emptyKey READ emptyKey NOTIFY stateChanged)
public:
    // What the page works with.
    struct Services {
        SearchRepository& search;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
    };

    UserSearchController(Services services, QObject* parent = nullptr);

    [[nodiscard]] PeopleRowModel* results() { return &m_results; }
    [[nodiscard]] QString keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool searched() const { return m_searched; }
    [[nodiscard]] QString emptyKey() const;

    Q_INVOKABLE void search();
    // The row's action: a friend's chat, anyone else's profile.
    Q_INVOKABLE void act(int row);
    Q_INVOKABLE void openProfile(int row);

Q_SIGNALS:
    void keywordChanged();
    void stateChanged();
    void searchFinished();
    void chatOpened();

private:
    OwnedTask<> doSearch(QString keyword);
    OwnedTask<> doSend(QString userId);

    Services m_services;
    PeopleRowModel m_results;
    QString m_keyword;
    bool m_loading = false;
    bool m_searched = false;
    quint64 m_generation = 0;
};

} // namespace vt
