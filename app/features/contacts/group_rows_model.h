#pragma once

#include "data/model/contact.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The groups one tab or one search shows, in letter order.
class GroupRowsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its controller")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the group's id
        TitleRole, // Contact.title
        AvatarRole, // picture address
        OwnedRole, // the signed-in user owns it
        LastRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setGroups(QList<Contact> groups, const QString& userId);
    [[nodiscard]] const QList<Contact>& groups() const { return m_groups; }

Q_SIGNALS:
    void countChanged();

private:
    QList<Contact> m_groups;
    QString m_userId;
};

} // namespace vt
