/*
 * Turns the candidate list into the rows the forward sheet shows and keeps the picks apart from
 * them. Candidates arrive once through setCandidates(), and every change of keyword filters that
 * full list again into the rows. The picks are copies matched by id, so they outlast a keyword
 * that hides their rows. Loading, failure and row count share one change signal, the selection has
 * its own.
 */
#include "features/chat/forward_picker_model.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/util/outside_text.h"
#include "domain/message_actions/message_actions.h"

#include <algorithm>

namespace vt {

ForwardPickerModel::ForwardPickerModel(NoticeBus& notices, const AppI18n& i18n, QObject* parent)
    : QAbstractListModel(parent)
    , m_notices(notices)
    , m_i18n(i18n)
{
}

int ForwardPickerModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ForwardPickerModel::data(const QModelIndex& index, int role) const
{
    // A stale or foreign index gets an empty value here, which keeps the at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ForwardTarget& t = m_rows.at(index.row());
    switch (role) {
    case IdRole:
        return t.id;
    case LabelRole:
        if (t.isGroup == 1) {
            // The group mark in the language's own brackets.
            return m_i18n.t(QStringLiteral("common.nameNote"),
                { { QStringLiteral("name"), outside::shownName(t.displayName) },
                    { QStringLiteral("note"), m_i18n.t(QStringLiteral("user.group")) } });
        }
        return outside::shownName(MessageActions::forwardTargetLabel(t, {}));
    case AvatarRole:
        return t.avatar;
    case IsGroupRole:
        return t.isGroup == 1;
    case SelectedRole:
        return isSelected(t.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ForwardPickerModel::roleNames() const
{
    return {
        { IdRole, "targetId" },
        { LabelRole, "label" },
        { AvatarRole, "avatar" },
        { IsGroupRole, "isGroup" },
        { SelectedRole, "selected" },
    };
}

void ForwardPickerModel::setKeyword(const QString& keyword)
{
    if (keyword == m_keyword) {
        return;
    }
    m_keyword = keyword;
    Q_EMIT keywordChanged();
    refilter();
}

void ForwardPickerModel::setCandidates(QList<ForwardTarget> candidates)
{
    m_candidates = std::move(candidates);
    m_loading = false;
    m_failed = false;
    refilter();
}

void ForwardPickerModel::setFailed()
{
    // The rows are left as they are, so no model reset is needed, only the state signal.
    m_loading = false;
    m_failed = true;
    Q_EMIT stateChanged();
}

void ForwardPickerModel::refilter()
{
    // A keyword can change any part of the list, so the whole model is reset. The count is
    // announced by stateChanged, which therefore comes after the new rows are in place.
    beginResetModel();
    m_rows = MessageActions::searchForwardTargets(m_candidates, m_keyword);
    endResetModel();
    Q_EMIT stateChanged();
}

bool ForwardPickerModel::isSelected(const QString& id) const
{
    return std::any_of(m_selected.cbegin(), m_selected.cend(),
        [&id](const ForwardTarget& t) { return t.id == id; });
}

void ForwardPickerModel::toggle(int row)
{
    // Row numbers come from QML and may be out of date once the filter has changed.
    if (row < 0 || row >= m_rows.size()) {
        return;
    }
    const ForwardTarget target = m_rows.at(row);
    // Unpicking is tested before the limit, so with five picked a ticked row can still be cleared;
    // only a new pick is refused.
    if (isSelected(target.id)) {
        m_selected.removeIf([&target](const ForwardTarget& t) { return t.id == target.id; });
    } else if (m_selected.size() >= kLimit) {
        m_notices.toast(m_i18n.t(QStringLiteral("message.forwardLimit")));
        return;
    } else {
        m_selected.append(target);
    }
    // Only the mark of this row changed; the rows and their order do not depend on the selection.
    const QModelIndex at = index(row);
    Q_EMIT dataChanged(at, at, { SelectedRole });
    Q_EMIT selectionChanged();
}

bool ForwardPickerModel::complete()
{
    if (m_selected.isEmpty()) {
        m_notices.toast(m_i18n.t(QStringLiteral("message.chooseUser")));
        return false;
    }
    return true;
}

} // namespace vt
