#include "core/util/spawn.h"

#include "core/util/log.h"

#include <exception>

namespace vt {

namespace {
QCoro::Task<> guarded(QCoro::Task<> task, QString tag)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        log::warn(tag, u"后台任务失败", QString::fromUtf8(e.what()));
    } catch (...) {
        log::warn(tag, u"后台任务失败", u"unknown");
    }
}
} // namespace

void spawn(QCoro::Task<> task, QString tag)
{
    guarded(std::move(task), std::move(tag));
}

} // namespace vt
