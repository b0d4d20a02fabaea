#include "domain/notify/notice_handler.h"

#include "core/ui/toast_controller.h"
#include "core/util/log.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/store/session_store.h"

#include <QPointer>
#include <QScopeGuard>

namespace vt {

NoticeHandler::NoticeHandler(ServiceContainer& container)
    : m_container(container)
{
}

void NoticeHandler::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    connect(&m_container.get<NoticeBus>(), &NoticeBus::noticePosted, this,
        [this](const AppNotice& notice) { auto task = handle(notice); });
}

QCoro::Task<> NoticeHandler::handle(AppNotice notice)
{
    QPointer<NoticeHandler> self(this);
    try {
        auto& toast = m_container.get<ToastController>();
        if (const auto* t = std::get_if<ToastNotice>(&notice)) {
            toast.show(t->text, t->actionLabel, t->onAction);
            co_return;
        }
        if (const auto* r = std::get_if<ReloginNotice>(&notice)) {
            // One rejected token ends the session once: the notices of its other requests,
            // queued behind the first, find the sign-out under way or done.
            if (m_signingOut || !m_container.get<SessionStore>().signedIn()) {
                co_return;
            }
            m_signingOut = true;
            const auto done = qScopeGuard([self] {
                if (self) {
                    self->m_signingOut = false;
                }
            });
            toast.show(r->text);
            if (m_signOut) {
                // Copied first: the handler may be replaced while signing out.
                const SignOut signOut = m_signOut;
                co_await signOut();
                co_return;
            }
            co_await m_container.get<WsService>().stop();
            if (!self) {
                co_return;
            }
            m_container.get<SessionStore>().clearSession();
        }
    } catch (const std::exception& e) {
        log::warn(u"[通知]", u"处理提示失败", QString::fromUtf8(e.what()));
    }
}

} // namespace vt
