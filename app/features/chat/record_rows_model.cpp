/*
 * Reverses a message window through a sort proxy and adds one role, answered from the source
 * message instead of the source model's data().
 */
#include "features/chat/record_rows_model.h"

namespace vt {

RecordRowsModel::RecordRowsModel(MessageListModel& source, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(&source);
    // A proxy keeps source order until a sort column is set, so sort(0) is what turns lessThan on.
    // With three source rows, source row 2 then shows at row 0.
    setDynamicSortFilter(true);
    sort(0);
}

bool RecordRowsModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    // The window holds the newest first: its last row comes first here.
    return left.row() > right.row();
}

QVariant RecordRowsModel::data(const QModelIndex& index, int role) const
{
    if (role == MsgIdRole) {
        const int row = sourceRow(index.row());
        if (row < 0 || index.parent().isValid()) {
            return {};
        }
        return m_source.messageAt(row).msgId().value_or(QString());
    }
    return QSortFilterProxyModel::data(index, role);
}

QHash<int, QByteArray> RecordRowsModel::roleNames() const
{
    QHash<int, QByteArray> names = MessageListModel::eachRoleNames();
    names.insert(MsgIdRole, "msgId");
    return names;
}

int RecordRowsModel::sourceRow(int row) const
{
    if (row < 0 || row >= rowCount()) {
        return -1;
    }
    return mapToSource(index(row, 0)).row();
}

const Message& RecordRowsModel::messageAt(int row) const
{
    return m_source.messageAt(sourceRow(row));
}

QList<Message> RecordRowsModel::keyed(QList<Message> messages, qint64& next)
{
    // The counter is raised before use: from 5, two messages get 6 and 7, and `next` stays at 7
    // for the following batch.
    for (Message& m : messages) {
        m = m.copyWith(++next);
    }
    return messages;
}

} // namespace vt
