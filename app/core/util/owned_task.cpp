#include "core/util/owned_task.h"

#include "core/util/log.h"

namespace vt {

const char* OwnerGone::what() const noexcept
{
    return "所属对象已销毁";
}

namespace owned_detail {

OwnedWake wakeOwned(std::shared_ptr<const bool> frameAlive, OwnedPromiseBase* promise,
    std::coroutine_handle<> frame, OwnedStep* step)
{
    if (!*frameAlive) {
        co_return; // the frame went with whoever held it; nothing waits here any more
    }
    if (promise->ownerAlive()) {
        frame.resume();
        co_return;
    }
    step->drainAfterOwnerGone(*promise);
    promise->abandon(frame);
}

void OwnedPromiseBase::logFailure(std::exception_ptr error, bool ownerGone) const noexcept
{
    QString text;
    try {
        std::rethrow_exception(std::move(error));
    } catch (const OwnerGone&) {
        return; // work that belonged to an object that went: nothing failed
    } catch (const std::exception& e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
        text = QStringLiteral("unknown");
    }
    QString description = m_what.isEmpty() ? QStringLiteral("后台任务失败") : m_what;
    if (ownerGone) {
        description += QStringLiteral("（所属对象已销毁）");
    }
    log::warn(m_tag.isEmpty() ? QStringLiteral("[后台]") : m_tag, description, text);
}

} // namespace owned_detail

} // namespace vt
