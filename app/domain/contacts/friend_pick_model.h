#pragma once

#include "data/model/contact.h"

#include <QAbstractListModel>
#include <QSet>

namespace vt {

// The friends a picker page shows (already filtered and ordered), with their ticks.
class FriendPickModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // text: the friend's user id
        TitleRole, // text: display name, else real name, else id
        AvatarRole, // text: avatar address
        PickedRole, // bool: ticked
        LastRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<Contact> rows, const QSet<QString>& picked);
    // The ticks changed: only the picked role of the rows is renewed.
    void setPicked(const QSet<QString>& picked);

private:
    QList<Contact> m_rows;
    QSet<QString> m_picked;
};

} // namespace vt
