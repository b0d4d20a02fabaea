#pragma once

#include "core/util/owned_task.h"
#include "data/model/message.h"
#include "data/repo/message_record.h"
#include "features/chat/chat_services.h"
#include "features/chat/message_list_model.h"
#include "features/chat/record_rows_model.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class SearchRepository;

// The messages around one search result, shown in a sheet: the first answer, grown towards
// older or newer messages on request, with no message shown twice. Lives while its sheet does.
class ChatRecordContext : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the record page's controller")
    Q_PROPERTY(vt::RecordRowsModel* rows READ rows CONSTANT)
    // The msg_id of the result the sheet was opened for.
    Q_PROPERTY(QString anchor READ anchor CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
public:
    struct Services {
        SessionStore& session;
        AppI18n& i18n;
        Clock& clock;
        NoticeBus& notices;
    };

    ChatRecordContext(int isGroup, const QList<Message>& first, QString anchor, Services services,
        SearchRepository& search, QObject* parent = nullptr);

    [[nodiscard]] RecordRowsModel* rows() { return &m_rows; }
    [[nodiscard]] QString anchor() const { return m_anchor; }
    [[nodiscard]] bool loading() const { return m_loading; }
    // Oldest first.
    [[nodiscard]] const QList<Message>& messages() const { return m_messages; }

    Q_INVOKABLE void loadOlder();
    Q_INVOKABLE void loadNewer();

Q_SIGNALS:
    void loadingChanged();
    // For tests: a request in one direction finished, whatever its outcome.
    void settled();

private:
    void loadMore(ContextDirection direction);
    OwnedTask<> doLoadMore(int direction, QString msgId);
    void setLoading(bool loading);
    void show(QList<Message> messages);

    Services m_services;
    SearchRepository& m_search;
    const int m_isGroup;
    const QString m_anchor;
    MessageListModel m_window;
    RecordRowsModel m_rows;
    QList<Message> m_messages;
    qint64 m_nextKey = 0;
    bool m_loading = false;
};

} // namespace vt
