#pragma once

#include "core/util/owned_task.h"
#include "data/model/conversation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

namespace vt {

class AppI18n;
class AppRouter;
class ConversationRepository;
class Dialogs;
class GroupAdminRepository;
class NoticeBus;

template <typename T> class Watch;

// The group card of a group's information page: the name, the QR-code entry, the notice and,
// for owners and managers, the management sheet. It follows the stored conversation; the page
// that holds it tells it the user's rank once the member list is known.
class GroupCardController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the group card feature")
    Q_PROPERTY(QString groupId READ groupId CONSTANT)
    // A stored conversation row exists for the group.
    Q_PROPERTY(bool known READ known NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    // The stored notice; "" when there is none.
    Q_PROPERTY(QString notice READ notice NOTIFY changed)
    Q_PROPERTY(bool showQrCode READ showQrCode NOTIFY changed)
    Q_PROPERTY(bool showManagement READ showManagement NOTIFY changed)
    Q_PROPERTY(bool owner READ owner WRITE setOwner NOTIFY changed)
    Q_PROPERTY(bool manager READ manager WRITE setManager NOTIFY changed)
    Q_PROPERTY(bool renaming READ renaming NOTIFY busyChanged)
    Q_PROPERTY(bool savingSettings READ savingSettings NOTIFY busyChanged)
    // The sheet's switches: [{ key, titleKey, subtitleKey }] in the order shown.
    Q_PROPERTY(QVariantList switches READ switches CONSTANT)
    // Who may speak: [{ value, labelKey }] in the order shown.
    Q_PROPERTY(QVariantList speakOptions READ speakOptions CONSTANT)
    // The sheet's copy: switch key → on.
    Q_PROPERTY(QVariantMap draftSwitches READ draftSwitches NOTIFY draftChanged)
    Q_PROPERTY(int draftNoSpeak READ draftNoSpeak NOTIFY draftChanged)
public:
    // What the card works with.
    struct Services {
        ConversationRepository& conversations;
        GroupAdminRepository& groups;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
        Dialogs& dialogs;
    };

    GroupCardController(Services services, QString groupId, QObject* parent = nullptr);
    ~GroupCardController() override;

    [[nodiscard]] QString groupId() const { return m_groupId; }
    [[nodiscard]] bool known() const { return m_conversation.has_value(); }
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString notice() const;
    [[nodiscard]] bool showQrCode() const;
    [[nodiscard]] bool showManagement() const;
    [[nodiscard]] bool owner() const { return m_owner; }
    [[nodiscard]] bool manager() const { return m_manager; }
    [[nodiscard]] bool renaming() const { return m_renaming; }
    [[nodiscard]] bool savingSettings() const { return m_savingSettings; }
    [[nodiscard]] QVariantList switches() const;
    [[nodiscard]] QVariantList speakOptions() const;
    [[nodiscard]] QVariantMap draftSwitches() const;
    [[nodiscard]] int draftNoSpeak() const;
    // The sheet's copy of the settings, as it would be saved.
    [[nodiscard]] QJsonObject draft() const { return m_draft; }

    void setOwner(bool owner);
    void setManager(bool manager);
    // The signed-in user's rank in the group.
    Q_INVOKABLE void setPermissions(bool owner, bool manager);

    // The name prompt's entry (already trimmed by the prompt); empty sends nothing.
    Q_INVOKABLE void rename(const QString& entry);
    // Asks over `context` for the new name (the current one filled in), then renames.
    Q_INVOKABLE void askRename(QQuickItem* context);
    Q_INVOKABLE void openQrCode();
    Q_INVOKABLE void openNotice();

    // Starts the sheet's copy from the stored settings.
    Q_INVOKABLE void beginSettings();
    Q_INVOKABLE void setDraftSwitch(const QString& key, bool on);
    Q_INVOKABLE void setDraftNoSpeak(int value);
    // Sends the whole copy (the sheet closed with save).
    Q_INVOKABLE void saveSettings();
    // The sheet closed any other way.
    Q_INVOKABLE void discardSettings();
    // The management sheet over `context`: a copy of the settings, saved when the sheet
    // closes with save, dropped otherwise.
    Q_INVOKABLE void openSettings(QQuickItem* context);

Q_SIGNALS:
    void changed();
    void busyChanged();
    void draftChanged();
    void renamed();
    void settingsSaved();

private:
    OwnedTask<> doRename(QString name);
    OwnedTask<> doSaveSettings(QJsonObject setting);
    OwnedTask<> doAskRename(QPointer<QQuickItem> context);
    OwnedTask<> doOpenSettings(QPointer<QQuickItem> context);
    [[nodiscard]] QJsonObject extra() const;

    Services m_services;
    QString m_groupId;
    std::unique_ptr<Watch<std::optional<Conversation>>> m_watch;
    std::optional<Conversation> m_conversation;
    bool m_owner = false;
    bool m_manager = false;
    bool m_renaming = false;
    bool m_savingSettings = false;
    QJsonObject m_draft;
};

} // namespace vt
