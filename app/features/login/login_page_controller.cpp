#include "features/login/login_page_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/service_container.h"

#include <QQmlEngine>

#include <exception>

namespace vt {

LoginPageController::LoginPageController(QObject* parent)
    : QObject(parent)
{
}

LoginPageController::~LoginPageController() = default;

void LoginPageController::attach(ServiceContainer& container)
{
    if (m_container) {
        return;
    }
    m_container = &container;
    started();
}

void LoginPageController::componentComplete()
{
    auto* container = ServiceContainer::of(qmlEngine(this));
    if (!container) {
        return;
    }
    // Nothing may be thrown through QML: a page whose services cannot start stays inert.
    try {
        attach(*container);
    } catch (const std::exception& e) {
        m_container = nullptr;
        log::warn(u"[登录]", u"页面无法启动", QString::fromUtf8(e.what()));
    }
}

QString LoginPageController::tr(const QString& key) const
{
    return m_container ? m_container->get<AppI18n>().t(key) : key;
}

void LoginPageController::toastKey(const QString& key) const
{
    toast(tr(key));
}

void LoginPageController::toast(const QString& text) const
{
    if (m_container) {
        m_container->get<NoticeBus>().toast(text);
    }
}

void LoginPageController::runDetached(QCoro::Task<> task, QString tag)
{
    [](QCoro::Task<> t, QString logTag) -> QCoro::Task<> {
        try {
            co_await std::move(t);
        } catch (const std::exception& e) {
            log::warn(logTag, u"未处理的错误", QString::fromUtf8(e.what()));
        } catch (...) {
            log::warn(logTag, u"未处理的错误");
        }
    }(std::move(task), std::move(tag));
}

void LoginPageController::popOr(const QString& fallback) const
{
    if (!m_container) {
        return;
    }
    auto& router = m_container->get<AppRouter>();
    if (router.canPop()) {
        router.pop();
    } else {
        router.go(fallback);
    }
}

} // namespace vt
