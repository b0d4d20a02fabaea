#pragma once

#include "core/util/owned_task.h"
#include "data/model/contact.h"
#include "domain/contacts/local_search.h"
#include "features/people/people_page_controller.h"
#include "features/people/people_row_model.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace vt {

class AppRouter;
class ContactRepository;
class ConversationRepository;

template <typename T> class Watch;

// Searches the local contact book as the user types: friends (unless only groups are asked
// for) under one header, groups under another. The lists are live.
class LocalSearchController : public vt::PeoplePageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the people routes")
    Q_PROPERTY(vt::PeopleRowModel* results READ results CONSTANT)
    Q_PROPERTY(QString titleKey READ titleKey CONSTANT)
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY resultsChanged)
public:
    // What the page works with.
    struct Services {
        ContactRepository& contacts;
        ConversationRepository& conversations;
        AppRouter& router;
    };

    LocalSearchController(Services services, LocalSearchType type, QObject* parent = nullptr);
    ~LocalSearchController() override;

    [[nodiscard]] PeopleRowModel* results() { return &m_results; }
    [[nodiscard]] QString titleKey() const { return vt::titleKey(m_type); }
    [[nodiscard]] QString keyword() const { return m_keyword; }
    void setKeyword(const QString& keyword);
    [[nodiscard]] bool empty() const { return m_results.rowCount() == 0; }
    [[nodiscard]] LocalSearchType type() const { return m_type; }

    // A friend's profile on the contacts search, else the chat.
    Q_INVOKABLE void open(int row);

Q_SIGNALS:
    void keywordChanged();
    void resultsChanged();
    void opened();

private:
    void rebuild();
    OwnedTask<> doOpenChat(Contact contact);

    Services m_services;
    LocalSearchType m_type;
    PeopleRowModel m_results;
    std::unique_ptr<Watch<QList<Contact>>> m_friendWatch;
    std::unique_ptr<Watch<QList<Contact>>> m_groupWatch;
    QList<Contact> m_shown; // the contacts behind the rows (none for headers)
    QString m_keyword;
};

} // namespace vt
