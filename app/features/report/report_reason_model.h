#pragma once

#include "domain/report/report_target.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vt {

class AppI18n;

// The five reasons in their order, with the chosen one marked.
class ReportReasonModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a report form")
public:
    enum Role {
        LabelRole = Qt::UserRole + 1, // the translated reason
        CodeRole, // the text sent as "reason"
        ChosenRole, // the check mark
        LastRole
    };
    Q_ENUM(Role)

    explicit ReportReasonModel(AppI18n& i18n, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] std::optional<ReportReason> chosen() const { return m_chosen; }
    // Moves the check mark; false for a row out of range.
    bool choose(int row);

private:
    AppI18n& m_i18n;
    std::optional<ReportReason> m_chosen;
};

} // namespace vt
