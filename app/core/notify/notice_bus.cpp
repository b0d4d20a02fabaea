#include "core/notify/notice_bus.h"

#include <QMetaObject>

namespace vt {

NoticeBus::NoticeBus(QObject* parent)
    : QObject(parent)
{
}

void NoticeBus::toast(const QString& text)
{
    post(ToastNotice { text, {}, {} });
}

void NoticeBus::toastWithAction(
    const QString& text, const QString& actionLabel, std::function<void()> onAction)
{
    post(ToastNotice { text, actionLabel, std::move(onAction) });
}

void NoticeBus::requireRelogin(const QString& text)
{
    post(ReloginNotice { text });
}

void NoticeBus::post(AppNotice notice)
{
    // Queued on our own thread's loop: listeners run after the poster has returned, and
    // posted events keep their order.
    QMetaObject::invokeMethod(
        this, [this, notice = std::move(notice)]() { Q_EMIT noticePosted(notice); },
        Qt::QueuedConnection);
}

} // namespace vt
