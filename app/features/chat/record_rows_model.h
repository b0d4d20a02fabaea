#pragma once

#include "features/chat/message_list_model.h"

#include <QSortFilterProxyModel>
#include <QtQml/qqmlregistration.h>

namespace vt {

// A message window shown oldest first, top to bottom, as the record search lists its results
// (the chat's own model keeps the newest at row 0 for its reversed list). Rows carry the
// message's server msg_id as well, for the context link and the anchor mark.
class RecordRowsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the record controllers")
public:
    enum Role {
        MsgIdRole = MessageListModel::LastRole + 1, // the server's msg_id, "" for none
    };
    Q_ENUM(Role)

    explicit RecordRowsModel(MessageListModel& source, QObject* parent = nullptr);

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // The row of the message window behind `row` of this list; -1 when out of range.
    [[nodiscard]] int sourceRow(int row) const;
    // The message shown at `row`; `row` must be in range.
    [[nodiscard]] const Message& messageAt(int row) const;

    // Server rows carry no local id, but the window tells rows apart by it: each message gets
    // the next of `next`.
    [[nodiscard]] static QList<Message> keyed(QList<Message> messages, qint64& next);

protected:
    [[nodiscard]] bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    MessageListModel& m_source;
};

} // namespace vt
