/*
 * Shows the session's user on the page and opens the pages reached from it. The getters read the
 * session at each call and keep no copy, so passing stateChanged on as changed is what makes
 * bindings read them again. With no user, the texts are empty and verified() is false, while
 * circleAvatar() still follows the settings.
 */
#include "features/mine/mine_controller.h"

#include "core/router/app_router.h"
#include "data/store/session_store.h"

namespace vt {

MineController::MineController(SessionStore& session, AppRouter& router, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_router(router)
{
    connect(&m_session, &SessionStore::stateChanged, this, &MineController::changed);
}

QString MineController::name() const
{
    const auto& user = m_session.state().user;
    return user ? user->name() : QString();
}

QString MineController::account() const
{
    const auto& user = m_session.state().user;
    return user ? user->account : QString();
}

QString MineController::avatar() const
{
    const auto& user = m_session.state().user;
    return user ? user->avatar : QString();
}

bool MineController::verified() const
{
    const auto& user = m_session.state().user;
    // Only the value 1 counts here, whereas CodeStepsController accepts any value but 0: an isAuth
    // of 2 is false here and true there.
    return user && user->isAuth == 1;
}

bool MineController::circleAvatar() const
{
    return m_session.state().setting.circleAvatar;
}

void MineController::openProfile()
{
    m_router.push(QStringLiteral("/mine/profile"));
}

void MineController::openQrCode()
{
    m_router.push(QStringLiteral("/index/qrcode"));
}

void MineController::openEmoji()
{
    m_router.push(QStringLiteral("/message/emoji"));
}

void MineController::openSettings()
{
    m_router.push(QStringLiteral("/mine/setting"));
}

} // namespace vt
