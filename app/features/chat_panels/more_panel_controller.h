#pragma once

#include "core/util/owned_task.h"
#include "features/chat_panels/contact_card_picker_controller.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class ContactListModel;
class MediaPicker;
class NoticeBus;
class PanelTarget;

// The tiles of the more panel, in panel order.
class MoreEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its controller")
    Q_PROPERTY(int count READ count CONSTANT)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // what the tile does: "album", "capture", "videoCall", ...
        LabelRole, // translated label
        IconRole, // the kit icon's name
        LastRole,
    };
    Q_ENUM(Role)

    struct Entry {
        QString key;
        QString label;
        QString icon;
    };

    explicit MoreEntryModel(QList<Entry> entries, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return int(m_entries.size()); }
    [[nodiscard]] QStringList keys() const;

private:
    QList<Entry> m_entries;
};

// The more panel: picks pictures, a video or files and hands them to the composer one after
// another, opens the contact card picker, and starts the calls the chat allows.
class MorePanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the composer panels factory")
    Q_PROPERTY(vt::MoreEntryModel* entries READ entries CONSTANT)
    // The open contact card picker, or null.
    Q_PROPERTY(vt::ContactCardPickerController* picker READ picker NOTIFY pickerChanged)
public:
    struct Options {
        // Desktop features on: no capture tile.
        bool desktop = false;
        bool isGroup = false;
        // The user's round-avatar setting, for the contact card picker.
        bool circularAvatars = false;
    };

    MorePanelController(MediaPicker& picker, ContactListModel& friends, NoticeBus& notices,
        AppI18n& i18n, PanelTarget* target, Options options, QObject* parent = nullptr);

    [[nodiscard]] MoreEntryModel* entries() const { return m_entries; }
    [[nodiscard]] ContactCardPickerController* picker() const { return m_picker; }

    // Runs the tile's action.
    Q_INVOKABLE void activate(const QString& key);
    // The same, awaitable.
    OwnedTask<> activateNow(QString key);

Q_SIGNALS:
    void pickerChanged();

private:
    OwnedTask<> pick(QString key);
    QCoro::Task<> capture();
    void openContactPicker();
    void closeContactPicker();
    QCoro::Task<> sendCard(Contact contact);
    [[nodiscard]] bool refuseMuted();

    MediaPicker& m_mediaPicker;
    ContactListModel& m_friends;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    QPointer<PanelTarget> m_target;
    Options m_options;
    MoreEntryModel* m_entries;
    QPointer<ContactCardPickerController> m_picker;
    QPointer<ContactCardPickerController> m_closedPicker;
};

} // namespace vt
