#pragma once

#include "data/model/contact.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The rows of the contact book as one list: the entries (friend requests, groups, one per
// system notice source), then per index letter a header and its friends. Headers are rows of
// their own so the letter bar can bring one to the top of the view.
class ContactBookModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its controller")
public:
    enum Role {
        KindRole = Qt::UserRole + 1, // Kind of the row
        KeyRole, // entry id ("newFriends", "groups", a system contact's id), letter, friend id
        TitleRole, // the friend's title or the header's letter
        TitleKeyRole, // entries: translation key of the title
        AvatarRole, // friends: picture address
        OnlineRole, // friends: isOnline is 1
        IconRole, // entries: icon name
        TileColorRole, // entries: tile colour
        HighlightedRole, // the selected friend or entry
        LastRole,
    };
    Q_ENUM(Role)
    enum Kind { Entry, Header, Friend };
    Q_ENUM(Kind)

    struct Row {
        Kind kind = Entry;
        QString key;
        QString title;
        QString titleKey;
        QString avatar;
        bool online = false;
        QString icon;
        QString tile;
        // The row's contact: a position in the friends (a friend row) or in the system
        // sources (their entry), -1 for none.
        qsizetype friendAt = -1;
        qsizetype systemAt = -1;

        bool operator==(const Row& other) const = default;
    };

    explicit ContactBookModel(QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Rebuilds the rows. The same row structure changes rows in place; another one resets.
    void setContent(const QList<Contact>& friends, const QList<Contact>& systems, bool newFriends);
    void setSelection(const QString& contactId, const QString& entry);

    [[nodiscard]] const Row& rowAt(int row) const { return m_rows.at(row); }
    [[nodiscard]] const QStringList& letters() const { return m_letters; }
    // The header row of a letter, -1 when it has none.
    [[nodiscard]] int rowOfLetter(const QString& letter) const;
    [[nodiscard]] const Contact* contactAt(int row) const;

private:
    [[nodiscard]] bool highlighted(const Row& row) const;

    QList<Row> m_rows;
    // The lists the rows point into, shared with the caller's.
    QList<Contact> m_friends;
    QList<Contact> m_systems;
    QStringList m_letters;
    QHash<QString, int> m_headers;
    QString m_selectedContact;
    QString m_selectedEntry;
};

} // namespace vt
