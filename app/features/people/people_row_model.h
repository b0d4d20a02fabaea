#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// One row of a people list: a request, a found user, a contact or a section header.
struct PeopleRow {
    QString id; // user or contact id ("" for a header)
    QString title; // shown name, or a header's translation key
    QString avatar;
    QString detail; // second line (a request's remark), may be empty
    QString action; // what the row's action shows: "option", "wait", "send", "refused",
                    // "view" or ""
    QString kind; // "apply", "user", "friend", "group" or "header"
    QString requestId; // a friend request's id

    bool operator==(const PeopleRow&) const = default;
};

// The lists of the people pages: rows already filtered and ordered by their controller.
class PeopleRowModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by its controller")
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // text: user or contact id
        TitleRole, // text: name, or a header's translation key
        AvatarRole, // text: avatar address
        DetailRole, // text: second line
        ActionRole, // text: action kind, see PeopleRow
        KindRole, // text: row kind, see PeopleRow
        RequestIdRole, // text: friend request id
        LastRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    void setRows(QList<PeopleRow> rows);
    [[nodiscard]] const QList<PeopleRow>& rows() const { return m_rows; }
    [[nodiscard]] const PeopleRow* at(int row) const;

private:
    QList<PeopleRow> m_rows;
};

} // namespace vt
