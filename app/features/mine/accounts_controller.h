#pragma once

#include "core/util/owned_task.h"
#include "features/mine/account_list_model.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class AppRouter;
class DesktopFlags;
class Dialogs;
class NoticeBus;
class SavedAccountsStore;
class SessionService;
class SessionStore;

// The remembered accounts page: the list, delete mode, switching with a tap, removing and
// adding an account. The switch itself is the session service's.
class AccountsController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the accounts route")
    Q_PROPERTY(vt::AccountListModel* accounts READ accounts CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY listChanged)
    // The add row: only while fewer than three accounts are remembered.
    Q_PROPERTY(bool canAdd READ canAdd NOTIFY listChanged)
    Q_PROPERTY(bool deleteMode READ deleteMode NOTIFY deleteModeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString siteName READ siteName NOTIFY sessionChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY sessionChanged)
public:
    static inline const QString kAddSheetUrl
        = QStringLiteral("qrc:/qt/qml/Vantorell/Mine/AddAccountSheet.qml");

    struct Services {
        SavedAccountsStore& accounts;
        SessionStore& session;
        SessionService& sessions;
        AppRouter& router;
        Dialogs& dialogs;
        NoticeBus& notices;
        AppI18n& i18n;
        DesktopFlags& flags;
    };

    explicit AccountsController(const Services& services, QObject* parent = nullptr);

    [[nodiscard]] AccountListModel* accounts() { return &m_model; }
    [[nodiscard]] int count() const { return m_model.rowCount(); }
    [[nodiscard]] bool canAdd() const;
    [[nodiscard]] bool deleteMode() const { return m_deleteMode; }
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString siteName() const;
    [[nodiscard]] bool circleAvatar() const;

    Q_INVOKABLE void back();
    Q_INVOKABLE void toggleDeleteMode();
    // A tap on a card: nothing while busy, in delete mode or for the account in use; the
    // sign-in page for a signed-out account; else the switch.
    Q_INVOKABLE void tap(int row);
    OwnedTask<> tapNow(int row);
    // The delete pill of a card, with its question over `context`.
    Q_INVOKABLE void remove(int row, QQuickItem* context);
    OwnedTask<> removeOver(int row, QPointer<QQuickItem> context);
    // The add sheet over `context` (registration only without the desktop features).
    Q_INVOKABLE void add(QQuickItem* context);
    OwnedTask<> addOver(QPointer<QQuickItem> context);

Q_SIGNALS:
    void listChanged();
    void deleteModeChanged();
    void busyChanged();
    void sessionChanged();

private:
    void reload();
    void openLoginFor(const SavedAccount& account);
    void setBusy(bool busy);

    SavedAccountsStore& m_store;
    SessionStore& m_session;
    SessionService& m_sessions;
    AppRouter& m_router;
    Dialogs& m_dialogs;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    DesktopFlags& m_flags;
    AccountListModel m_model;
    bool m_deleteMode = false;
    bool m_busy = false;
};

} // namespace vt
