/*
 * Fills the mention panel with the messages of one conversation that mention the user. Each load()
 * empties the list, waits for the repository and then puts in what was found, or nothing on
 * failure. Loads may overlap, so a running number decides which one may write its result. Names,
 * times and previews are worked out when a row is read.
 */
#include "features/chat/mention_list_model.h"

#include "core/util/outside_text.h"

#include "core/format/time_format.h"
#include "core/i18n/app_i18n.h"
#include "core/text/rich_text.h"
#include "core/util/log.h"
#include "data/repo/message_repository.h"

namespace vt {

MentionListModel::MentionListModel(const AppI18n& i18n, QObject* parent)
    : QAbstractListModel(parent)
    , m_i18n(i18n)
{
}

int MentionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QHash<int, QByteArray> MentionListModel::roleNames() const
{
    return {
        { SenderNameRole, "senderName" },
        { TimeRole, "time" },
        { PreviewRole, "preview" },
    };
}

QVariant MentionListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Message& m = m_rows.at(index.row());
    switch (role) {
    case SenderNameRole:
        return outside::shownName(m.fromUserName());
    case TimeRole:
        return format::dateFormat(QStringLiteral("Y-m-d H:i"), m.sendTime());
    case PreviewRole:
        // The recall is tested before the type, so a recalled text shows the recall notice and not
        // its content.
        if (m.isUndo() == 1) {
            return m_i18n.t(QStringLiteral("message.undoMsged"));
        }
        if (m.type() == u"text") {
            return text::previewText(m.content());
        }
        return QStringLiteral("[%1]").arg(m_i18n.t(QStringLiteral("common.photo")));
    default:
        return {};
    }
}

OwnedTask<> MentionListModel::load(MessageRepository& messages, QString conversationId, QString me)
{
    // Each load takes its own number, and the latest number marks the load that counts.
    const int generation = ++m_generation;
    beginResetModel();
    m_rows.clear();
    endResetModel();
    m_loading = true;
    m_failed = false;
    Q_EMIT loadingChanged();
    QList<Message> found;
    bool failed = false;
    try {
        found = co_await messages.mentioning(conversationId, me);
    } catch (const std::exception& e) {
        // A failed read says so, with nothing listed, instead of spinning for ever.
        log::warn(u"[聊天]", u"读取@我的消息失败", QString::fromUtf8(e.what()));
        failed = true;
    }
    // If a second load started during the wait, this one holds 1 while the member says 2. It
    // leaves without touching rows or flags, which belong to the newer load, and that load will
    // end the loading state.
    if (generation != m_generation) {
        co_return;
    }
    beginResetModel();
    m_rows = std::move(found);
    endResetModel();
    m_loading = false;
    m_failed = failed;
    // The count is announced by this signal as well, so it has to follow the change of rows.
    Q_EMIT loadingChanged();
}

} // namespace vt
