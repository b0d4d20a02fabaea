/*
 * Lists the fixed report reasons for QML and remembers the one chosen. Rows follow the order of
 * kReportReasons, so a row number is also an index into it, and choose() signals only the rows
 * whose mark changes.
 */
#include "features/report/report_reason_model.h"

#include "core/i18n/app_i18n.h"

namespace vt {

ReportReasonModel::ReportReasonModel(AppI18n& i18n, QObject* parent)
    : QAbstractListModel(parent)
    , m_i18n(i18n)
{
    // Only the labels are translated, so the other roles need no refresh.
    connect(&m_i18n, &AppI18n::changed, this,
        [this] { Q_EMIT dataChanged(index(0), index(rowCount() - 1), { LabelRole }); });
}

int ReportReasonModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kReportReasons.size());
}

QVariant ReportReasonModel::data(const QModelIndex& index, int role) const
{
    // Rejects invalid indexes and those of another model, which keeps at() below within range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const ReportReason reason = kReportReasons.at(std::size_t(index.row()));
    switch (role) {
    case LabelRole:
        return m_i18n.t(reportReasonLabelKey(reason));
    case CodeRole:
        return reportReasonCode(reason);
    case ChosenRole:
        return m_chosen == reason;
    default:
        return {};
    }
}

QHash<int, QByteArray> ReportReasonModel::roleNames() const
{
    return { { LabelRole, "label" }, { CodeRole, "code" }, { ChosenRole, "chosen" } };
}

bool ReportReasonModel::choose(int row)
{
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    const ReportReason reason = kReportReasons.at(std::size_t(row));
    // Choosing the same reason again succeeds without a signal.
    if (m_chosen == reason) {
        return true;
    }
    // Kept so the old row can be unmarked: going from row 0 to row 2 signals 0, then 2, both after
    // m_chosen has changed.
    const std::optional<ReportReason> before = m_chosen;
    m_chosen = reason;
    if (before) {
        const int old = int(std::find(kReportReasons.begin(), kReportReasons.end(), *before)
            - kReportReasons.begin());
        Q_EMIT dataChanged(index(old), index(old), { ChosenRole });
    }
    Q_EMIT dataChanged(index(row), index(row), { ChosenRole });
    return true;
}

} // namespace vt
