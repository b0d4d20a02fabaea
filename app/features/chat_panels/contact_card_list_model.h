#pragma once

#include "data/model/contact.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The friends the contact card picker shows: those that match the search words, in the
// friend list's order, each with whether it is the picked one.
class ContactCardListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the friend's id
        NameRole, // the name to show
        AvatarRole, // picture address
        SelectedRole, // true for the picked friend
        LastRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    [[nodiscard]] const QList<Contact>& contacts() const { return m_rows; }

    void setRows(QList<Contact> rows, const QString& selectedId);
    void setSelectedId(const QString& selectedId);

Q_SIGNALS:
    void countChanged();

private:
    QList<Contact> m_rows;
    QString m_selectedId;
};

} // namespace vt
