#pragma once

#include "core/util/owned_task.h"
#include "data/model/user_detail.h"
#include "features/people/people_page_controller.h"
#include "features/people/profile_load.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vt {

class AppI18n;
class AppRouter;
class ContactRepository;
class Dialogs;
class FriendDataResults;
class NoticeBus;

// What the user keeps about one friend: the remark (editable), the motto and the gender.
// Closing it tells the profile card whether the remark changed, however it closes.
class FriendDataController : public vt::PeoplePageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the people routes")
    Q_PROPERTY(QString userId READ userId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY stateChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY stateChanged)
    // The remark as stored ("" for none); shown as "Not set" when empty.
    Q_PROPERTY(QString nickname READ nickname NOTIFY stateChanged)
    Q_PROPERTY(QString motto READ motto NOTIFY stateChanged)
    // "common.women", "common.man" or "common.unknown".
    Q_PROPERTY(QString genderKey READ genderKey NOTIFY stateChanged)
    Q_PROPERTY(bool changed READ changed NOTIFY stateChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY stateChanged)
public:
    // What the page works with.
    struct Services {
        ContactRepository& contacts;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
        Dialogs& dialogs;
        FriendDataResults& friendData;
    };

    FriendDataController(Services services, QString userId, QObject* parent = nullptr);
    ~FriendDataController() override;

    [[nodiscard]] QString userId() const { return m_userId; }
    [[nodiscard]] bool loading() const { return m_profile.loading; }
    [[nodiscard]] bool shown() const;
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QString nickname() const;
    [[nodiscard]] QString motto() const;
    [[nodiscard]] QString genderKey() const;
    [[nodiscard]] bool changed() const { return m_changed; }
    [[nodiscard]] bool saving() const { return m_saving; }

    Q_INVOKABLE void load();
    // False (with the "not a friend" toast) when the remark cannot be set.
    Q_INVOKABLE bool mayEditRemark();
    // The entry of the remark prompt (empty removes the remark).
    Q_INVOKABLE void saveRemark(const QString& entry);
    // Asks over `context` for the remark (the current one filled in), then saves it.
    Q_INVOKABLE void editRemark(QQuickItem* context);
    // Leaves the page; the card hears whether the remark changed.
    void goBack() override;

Q_SIGNALS:
    void stateChanged();
    void loaded();
    void saved();

private:
    OwnedTask<> doLoad();
    OwnedTask<> doSave(QString nickname);
    OwnedTask<> doEditRemark(QPointer<QQuickItem> context);

    Services m_services;
    QString m_userId;
    ProfileLoad m_profile;
    bool m_changed = false;
    bool m_saving = false;
    bool m_told = false;
};

} // namespace vt
