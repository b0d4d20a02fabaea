#pragma once

#include "data/model/contact.h"
#include "features/chat_panels/contact_card_list_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vt {

class AppI18n;
class ContactListModel;
class NoticeBus;

// The sheet that picks one friend whose contact card is sent: the live friend list filtered
// by the search words, one selection that survives searches, and complete or cancel.
class ContactCardPickerController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the more panel")
    Q_PROPERTY(vt::ContactCardListModel* rows READ rows CONSTANT)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY searchChanged)
    Q_PROPERTY(QString selectedId READ selectedId NOTIFY selectedChanged)
    // The friend list has arrived once.
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)
    // The user's round-avatar setting.
    Q_PROPERTY(bool circularAvatars READ circularAvatars CONSTANT)
public:
    ContactCardPickerController(ContactListModel& friends, NoticeBus& notices, AppI18n& i18n,
        bool circularAvatars, QObject* parent = nullptr);

    [[nodiscard]] ContactCardListModel* rows() const { return m_rows; }
    [[nodiscard]] const QString& search() const { return m_search; }
    void setSearch(const QString& search);
    [[nodiscard]] QString selectedId() const;
    [[nodiscard]] bool loaded() const;
    [[nodiscard]] bool circularAvatars() const { return m_circularAvatars; }
    [[nodiscard]] const std::optional<Contact>& selected() const { return m_selected; }

    // Picks the friend of that row; picking the picked one keeps it.
    Q_INVOKABLE void select(int row);
    // With a pick: emits chosen. Without: the choose-one toast, and the sheet stays.
    Q_INVOKABLE void complete();
    // Closes with nothing chosen.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void searchChanged();
    void selectedChanged();
    void loadedChanged();
    void chosen(const vt::Contact& contact);
    void cancelled();

private:
    void rebuild();

    ContactListModel& m_friends;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    ContactCardListModel* m_rows;
    QString m_search;
    std::optional<Contact> m_selected;
    bool m_circularAvatars = false;
};

} // namespace vt
