#pragma once

#include "data/db/query_watch.h"
#include "data/model/contact.h"

#include <QAbstractListModel>
#include <QList>

#include <memory>

namespace vt {

// One live list of the contact book (friends, groups or system entries), in contact-book
// order. It follows its database watch for as long as it lives.
class ContactListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
public:
    enum Role {
        IdRole = Qt::UserRole + 1, // the contact's id
        DisplayNameRole, // the name to show (display name, else real name, else id)
        AvatarRole, // picture address
        IsGroupRole, // 0 friend, 1 group, 2 system entry
        IndexRole, // the letter of the index bar
        NamePyRole, // pinyin of the name
        AccountRole, // the account name
        IsOnlineRole, // 0 or 1
        LastRole,
    };
    Q_ENUM(Role)

    // Takes the watch and starts it.
    explicit ContactListModel(
        std::unique_ptr<Watch<QList<Contact>>> watch, QObject* parent = nullptr);
    ~ContactListModel() override;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return int(m_rows.size()); }
    // True once the first result arrived.
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] const QList<Contact>& contacts() const { return m_rows; }

Q_SIGNALS:
    void countChanged();
    void loadedChanged();

private:
    void onResult();

    std::unique_ptr<Watch<QList<Contact>>> m_watch;
    QList<Contact> m_rows;
    bool m_loaded = false;
};

} // namespace vt
