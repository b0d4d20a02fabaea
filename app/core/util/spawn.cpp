#include "core/util/spawn.h"

#include "core/util/log.h"

#include <QPointer>

#include <coroutine>
#include <exception>

namespace vt {

namespace {

// The frame of a started plain task: it runs at once, holds itself, and goes when it ends.
// Its body lets no failure out, so nothing is left to await.
struct Detached {
    struct promise_type {
        Detached get_return_object() const noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept { }
        void unhandled_exception() const noexcept { std::terminate(); }
    };
};

Detached guarded(QPointer<QObject> owner, bool owned, QCoro::Task<> task, QString tag, QString what)
{
    QString error;
    try {
        co_await std::move(task);
        co_return;
    } catch (const OwnerGone&) {
        co_return; // it awaited work of an object that went: nothing failed
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("unknown");
    }
    if (what.isEmpty()) {
        what = QStringLiteral("后台任务失败");
    }
    if (owned && !owner) {
        what += QStringLiteral("（所属对象已销毁）");
    }
    log::warn(tag, what, error);
}

} // namespace

void spawn(OwnedTask<> task, QString tag, QString what)
{
    const auto frame = task.release();
    if (!frame) {
        return;
    }
    frame.promise().detach(std::move(tag), std::move(what));
    if (!frame.promise().ownerAlive()) {
        frame.destroy();
        return;
    }
    frame.resume();
}

void spawn(QObject* owner, QCoro::Task<> task, QString tag, QString what)
{
    guarded(QPointer<QObject>(owner), owner != nullptr, std::move(task), std::move(tag),
        std::move(what));
}

} // namespace vt
