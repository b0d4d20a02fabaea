#pragma once

#include "core/util/owned_task.h"
#include "data/model/message.h"
#include "features/chat/chat_content_actions.h"
#include "features/chat/chat_record_context.h"
#include "features/chat/chat_services.h"
#include "features/chat/message_list_model.h"
#include "features/chat/record_rows_model.h"

#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class SearchRepository;

// The history of one conversation searched on the server: ten results a page, filtered by a
// message type tab and, in search mode, by a keyword. The latest request wins: an answer for
// a tab, keyword or page the user has left is dropped. A tap on a result's content opens what
// the chat page would open; in search mode a result also opens the messages around it.
class ChatRecordController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the record route")
    Q_PROPERTY(vt::RecordRowsModel* results READ results CONSTANT)
    Q_PROPERTY(vt::ChatContentActions* content READ content CONSTANT)
    // Each { value, label } (label a translation key), in tab order.
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    // The type filter in force: a tab's value.
    Q_PROPERTY(QString type READ type NOTIFY stateChanged)
    // The keyword in force, "" for none.
    Q_PROPERTY(QString keyword READ keyword NOTIFY stateChanged)
    Q_PROPERTY(int page READ page NOTIFY stateChanged)
    Q_PROPERTY(int pageCount READ pageCount NOTIFY stateChanged)
    Q_PROPERTY(qint64 total READ total NOTIFY stateChanged)
    // "1 / 2".
    Q_PROPERTY(QString pagerText READ pagerText NOTIFY stateChanged)
    Q_PROPERTY(bool canPrevious READ canPrevious NOTIFY stateChanged)
    Q_PROPERTY(bool canNext READ canNext NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool searchMode READ searchMode NOTIFY stateChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar CONSTANT)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    struct Services {
        ConversationRepository& conversations;
        SessionStore& session;
        AppI18n& i18n;
        Clock& clock;
        AppRouter& router;
        NoticeBus& notices;
        LinkOpener& links;
    };

    // `content` serves the result rows' taps.
    ChatRecordController(QString conversationId, int isGroup, Services services,
        ChatContentActions::Services content, SearchRepository& search, QObject* parent = nullptr);

    [[nodiscard]] RecordRowsModel* results() { return &m_rows; }
    [[nodiscard]] ChatContentActions* content() { return &m_content; }
    [[nodiscard]] static QVariantList tabs();
    [[nodiscard]] QString type() const { return m_type; }
    [[nodiscard]] QString keyword() const { return m_keyword; }
    [[nodiscard]] int page() const { return m_page; }
    [[nodiscard]] int pageCount() const;
    [[nodiscard]] qint64 total() const { return m_total; }
    [[nodiscard]] QString pagerText() const;
    [[nodiscard]] bool canPrevious() const { return m_page > 1 && !m_loading; }
    [[nodiscard]] bool canNext() const { return m_page < pageCount() && !m_loading; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool searchMode() const { return m_searchMode; }
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] bool canGoBack() const;
    [[nodiscard]] int isGroup() const { return m_isGroup; }
    [[nodiscard]] const QString& conversationId() const { return m_conversationId; }

    // After the page's first frame: finds the conversation, then loads the first page.
    Q_INVOKABLE void start();
    Q_INVOKABLE void selectTab(const QString& value);
    // Submitting the search field: its text becomes the keyword, from page 1.
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void toggleSearch();
    Q_INVOKABLE void previousPage();
    Q_INVOKABLE void nextPage();
    // A tap on the content of result `row`.
    Q_INVOKABLE void openContent(int row);
    // The context link of result `row`: the sheet opens through contextReady().
    Q_INVOKABLE void openContext(int row);
    // The sheet closed: its context goes.
    Q_INVOKABLE void closeContext(vt::ChatRecordContext* context);
    Q_INVOKABLE void goBack();
    // A link tapped in a text result.
    Q_INVOKABLE void openLink(const QString& url);

Q_SIGNALS:
    void stateChanged();
    void canGoBackChanged();
    // For tests: the request that holds the page settled.
    void pageLoaded();
    // The page shows the context sheet over `context`, and hands it back when it closes.
    void contextReady(vt::ChatRecordContext* context);
    // For tests: opening a context finished without a sheet (no data or a failure).
    void contextRefused();

private:
    void load(int page);
    OwnedTask<> doStart();
    OwnedTask<> doLoad(int page);
    OwnedTask<> doOpenContext(QString msgId);

    const QString m_conversationId;
    Services m_services;
    SearchRepository& m_search;
    MessageListModel m_window;
    RecordRowsModel m_rows;
    ChatContentActions m_content;
    int m_isGroup = 0;
    QString m_type = QStringLiteral("all");
    QString m_keyword;
    int m_page = 1;
    qint64 m_total = 0;
    bool m_searchMode = false;
    bool m_loading = true;
    bool m_started = false;
    quint64 m_generation = 0;
    qint64 m_nextKey = 0;
};

} // namespace vt
