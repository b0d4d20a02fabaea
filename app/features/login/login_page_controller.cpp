/*
 * Gives the sign-in controllers their shared helpers for translation, toasts, detached coroutines
 * and leaving a page, all working through the one LoginServices they were built with.
 */
#include "features/login/login_page_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/spawn.h"

namespace vt {

LoginPageController::LoginPageController(LoginServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services))
{
}

LoginPageController::~LoginPageController() = default;

// Hides QObject::tr in derived controllers, so keys are looked up in AppI18n.
QString LoginPageController::tr(const QString& key) const
{
    return m_services.i18n.t(key);
}

void LoginPageController::toastKey(const QString& key) const
{
    toast(tr(key));
}

void LoginPageController::toast(const QString& text) const
{
    m_services.notices.toast(text);
}

void LoginPageController::runDetached(OwnedTask<> task, QString tag)
{
    spawn(std::move(task), std::move(tag), QStringLiteral("未处理的错误"));
}

void LoginPageController::popOr(const QString& fallback) const
{
    // Navigating from a const method compiles because LoginServices holds references, whose
    // targets stay mutable.
    AppRouter& router = m_services.router;
    if (router.canPop()) {
        router.pop();
    } else {
        router.go(fallback);
    }
}

} // namespace vt
