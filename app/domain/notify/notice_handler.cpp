#include "domain/notify/notice_handler.h"

#include "core/ui/toast_controller.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/store/session_store.h"

namespace vt {

NoticeHandler::NoticeHandler(
    NoticeBus& bus, ToastController& toast, SessionStore& session, WsService& ws, QObject* parent)
    : QObject(parent)
    , m_bus(bus)
    , m_toast(toast)
    , m_session(session)
    , m_ws(ws)
{
}

void NoticeHandler::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    connect(&m_bus, &NoticeBus::noticePosted, this,
        [this](const AppNotice& notice) { spawn(handle(notice), QStringLiteral("[通知]")); });
}

OwnedTask<> NoticeHandler::handle(AppNotice notice)
{
    try {
        if (const auto* t = std::get_if<ToastNotice>(&notice)) {
            m_toast.show(t->text, t->actionLabel, t->onAction);
            co_return;
        }
        if (const auto* r = std::get_if<ReloginNotice>(&notice)) {
            // One rejected token ends the session once: the notices of its other requests,
            // queued behind the first, find the sign-out under way or done.
            if (m_signingOut || !m_session.signedIn()) {
                co_return;
            }
            m_signingOut = true;
            try {
                m_toast.show(r->text);
                if (m_signOut) {
                    // Copied first: the handler may be replaced while signing out.
                    const SignOut signOut = m_signOut;
                    co_await signOut();
                } else {
                    co_await m_ws.stop();
                    m_session.clearSession();
                }
            } catch (...) {
                m_signingOut = false;
                throw;
            }
            m_signingOut = false;
        }
    } catch (const std::exception& e) {
        log::warn(u"[通知]", u"处理提示失败", QString::fromUtf8(e.what()));
    }
}

} // namespace vt
