/*
 * Keeps the list model in step with the account store and the session, and runs the page's actions
 * as coroutines. The invokable tap(), remove() and add() only spawn tapNow(), removeOver() and
 * addOver(), which check the state, wait for the service or a dialog and then navigate. Store
 * changes come back through reload(), so the actions do not edit the model themselves.
 */
#include "features/mine/accounts_controller.h"

#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/spawn.h"
#include "data/store/saved_accounts_store.h"
#include "data/store/session_store.h"
#include "domain/session/session_service.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace vt {

namespace {

const QString kAccountsTag = QStringLiteral("[切换账号]");

} // namespace

AccountsController::AccountsController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_store(services.accounts)
    , m_session(services.session)
    , m_sessions(services.sessions)
    , m_router(services.router)
    , m_dialogs(services.dialogs)
    , m_notices(services.notices)
    , m_i18n(services.i18n)
    , m_flags(services.flags)
    , m_model(this)
{
    connect(&m_store, &SavedAccountsStore::versionChanged, this, &AccountsController::reload);
    // The signal covers the whole session state, so the list is reset only when the user id
    // differs from the model's. sessionChanged goes out each time, since the site name and avatar
    // shape may have changed with the same user.
    connect(&m_session, &SessionStore::stateChanged, this, [this] {
        if (m_model.currentUserId() != m_session.userId()) {
            reload();
        }
        Q_EMIT sessionChanged();
    });
    reload();
}

void AccountsController::reload()
{
    m_model.reset(m_store.accounts(), m_session.userId());
    Q_EMIT listChanged();
}

bool AccountsController::canAdd() const
{
    // The limit is exclusive: with room for three, two accounts still offer the add row and three
    // do not.
    return count() < SavedAccountsStore::kMaxAccounts;
}

QString AccountsController::siteName() const
{
    return AppInfo::siteName(m_session.state().config.sysInfo.name);
}

bool AccountsController::circleAvatar() const
{
    return m_session.state().setting.circleAvatar;
}

void AccountsController::back()
{
    // With no page beneath this one to return to, the home page takes its place.
    if (m_router.canPop()) {
        m_router.pop();
    } else {
        m_router.go(QStringLiteral("/"));
    }
}

void AccountsController::toggleDeleteMode()
{
    m_deleteMode = !m_deleteMode;
    Q_EMIT deleteModeChanged();
}

void AccountsController::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void AccountsController::openLoginFor(const SavedAccount& account)
{
    m_router.push(m_router.locationOf(QStringLiteral("/mine/accounts/add"),
        { { QStringLiteral("account"), account.vantorellId() } }));
}

void AccountsController::tap(int row)
{
    spawn(tapNow(row), kAccountsTag, QStringLiteral("切换失败"));
}

OwnedTask<> AccountsController::tapNow(int row)
{
    const SavedAccount* found = m_model.at(row);
    // The row may come from a view that is out of date, so a row outside the list ends here as
    // quietly as a tap that is not allowed now.
    if (!found || m_busy || m_deleteMode || found->user.userId == m_session.userId()) {
        co_return;
    }
    // Copied because a reload during the wait below replaces the list that found points into.
    const SavedAccount account = *found;
    if (account.authToken.isEmpty()) {
        openLoginFor(account);
        co_return;
    }
    // Set until the switch returns; meanwhile another tap or the add sheet does nothing.
    setBusy(true);
    const AccountSwitchResult result = co_await m_sessions.switchAccount(account.user.userId);
    setBusy(false);
    switch (result) {
    case AccountSwitchResult::switched:
        m_router.go(QStringLiteral("/"));
        break;
    case AccountSwitchResult::alreadyActive:
        break;
    case AccountSwitchResult::unknown:
        m_notices.toast(m_i18n.t(QStringLiteral("user.deleteAccountTip")));
        break;
    // A remembered token is not enough in this case, so the tap ends on the same sign-in page as
    // for a signed-out account, with the account name passed along.
    case AccountSwitchResult::needsLogin:
        openLoginFor(account);
        break;
    }
}

void AccountsController::remove(int row, QQuickItem* context)
{
    spawn(removeOver(row, context), kAccountsTag, QStringLiteral("删除账号失败"));
}

OwnedTask<> AccountsController::removeOver(int row, QPointer<QQuickItem> context)
{
    const SavedAccount* found = m_model.at(row);
    if (!found) {
        co_return;
    }
    const SavedAccount account = *found;
    // Decided before the question is shown, so the wording and the action after the answer agree
    // even if the session changes while the dialog is open.
    const bool current = account.user.userId == m_session.userId();
    ConfirmOptions options;
    options.confirmLabel
        = m_i18n.t(current ? QStringLiteral("user.exit") : QStringLiteral("common.ok"));
    const QString question = m_i18n.t(
        current ? QStringLiteral("user.exitLoginTip") : QStringLiteral("user.deleteAccountTip"));
    const bool yes = co_await m_dialogs.showZavixConfirm(context, question, options);
    if (!yes) {
        co_return;
    }
    if (current) {
        // Signed out, the account stays listed without its token.
        co_await m_sessions.logout();
        m_router.go(QStringLiteral("/"));
        co_return;
    }
    co_await m_store.remove(account.user.userId);
    // Removing the last account also ends delete mode, as no card is left to delete.
    if (m_store.isEmpty() && m_deleteMode) {
        toggleDeleteMode();
    }
}

void AccountsController::add(QQuickItem* context)
{
    spawn(addOver(context), kAccountsTag, QStringLiteral("添加账号失败"));
}

OwnedTask<> AccountsController::addOver(QPointer<QQuickItem> context)
{
    QQmlEngine* engine = context ? qmlEngine(context) : nullptr;
    if (!engine || m_busy) {
        co_return;
    }
    // The component lives in the coroutine's frame, so it stays alive until the awaited sheet has
    // closed.
    QQmlComponent sheet(engine, QUrl(kAddSheetUrl));
    SheetOptions look;
    look.topRadius = 12;
    const bool canRegister = !m_flags.features();
    QVariantMap properties;
    properties.insert(QStringLiteral("canRegister"), canRegister);
    const QVariant chosen
        = co_await m_dialogs.showAppSheet(context, &sheet, properties, QColor(Qt::white), look);
    // An invalid or null result counts as no choice. Of the others, only "register" opens
    // registration; any other value opens sign-in.
    if (!chosen.isValid() || chosen.isNull()) {
        co_return;
    }
    if (chosen.toString() == QLatin1String("register")) {
        m_router.push(QStringLiteral("/mine/accounts/add/register"));
    } else {
        m_router.push(QStringLiteral("/mine/accounts/add"));
    }
}

} // namespace vt
