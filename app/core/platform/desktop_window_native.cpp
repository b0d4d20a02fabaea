/*
 * Steers a child window's native window by calls over a method channel and passes the host's close
 * request to a handler. Plain actions go through guarded(), which logs a std::exception and ends
 * normally; setPip() logs it too but reports false. For closing, onCloseRequested() stores the
 * handler, declares the guard to the host and answers close_requested at once, while the handler
 * runs later from the event loop.
 */
#include "core/platform/desktop_window_native.h"

#include "core/channel/channel_errors.h"
#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QPointer>

namespace vt {

namespace {

// A host that doesn't know guardClose costs only a log line; onCloseRequested() installs its call
// handler regardless.
OwnedTask<> declareGuard(MethodChannel* channel)
{
    try {
        const QString method = QStringLiteral("guardClose");
        const QVariant none;
        co_await channel->invokeMethod(method, none);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[窗口] 没能声明「✕ 自己收摊」（老 runner？）：")
            + QString::fromUtf8(e.what()));
    }
}

} // namespace

DesktopWindowNative::DesktopWindowNative(MessengerEnd* end, QObject* parent)
    : QObject(parent)
    , m_channel(new MethodChannel(kChannel, end, this))
{
}

DesktopWindowNative::~DesktopWindowNative() = default;

// Both arguments are taken by value so that the coroutine frame holds them while the call is
// awaited, after setTitle() and the others have returned.
QCoro::Task<> DesktopWindowNative::guarded(QString method, QVariant args)
{
    try {
        co_await m_channel->invokeMethod(method, args);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[窗口] native 动作失败（忽略）：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> DesktopWindowNative::setTitle(QString title)
{
    return guarded(QStringLiteral("setTitle"), title);
}

QCoro::Task<> DesktopWindowNative::setSize(double w, double h)
{
    return guarded(QStringLiteral("setSize"),
        QVariantMap { { QStringLiteral("w"), w }, { QStringLiteral("h"), h } });
}

QCoro::Task<> DesktopWindowNative::center()
{
    return guarded(QStringLiteral("center"), {});
}

QCoro::Task<> DesktopWindowNative::show()
{
    return guarded(QStringLiteral("show"), {});
}

QCoro::Task<> DesktopWindowNative::close()
{
    return guarded(QStringLiteral("close"), {});
}

OwnedTask<> DesktopWindowNative::dragBegin()
{
    co_await guarded(QStringLiteral("dragBegin"), {});
}

OwnedTask<> DesktopWindowNative::dragUpdate()
{
    co_await guarded(QStringLiteral("dragUpdate"), {});
}

OwnedTask<> DesktopWindowNative::dragEnd()
{
    co_await guarded(QStringLiteral("dragEnd"), {});
}

QCoro::Task<bool> DesktopWindowNative::setPip(bool on, double w, double h)
{
    QVariantMap args { { QStringLiteral("on"), on }, { QStringLiteral("w"), w },
        { QStringLiteral("h"), h } };
    try {
        const QString method = QStringLiteral("setPip");
        const QVariant answer = co_await m_channel->invokeMethod(method, args);
        // Only a real bool true counts: the type check keeps QVariant from converting, say, the
        // number 1 to true.
        co_return answer.typeId() == QMetaType::Bool&& answer.toBool();
    } catch (const std::exception& e) {
        log::line(
            QStringLiteral("[窗口] 画中画没做成（保持原样）：") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

void DesktopWindowNative::onCloseRequested(std::function<void()> handler)
{
    // Kept in a member and looked up at each request, so a later call replaces the handler.
    m_closeHandler = std::move(handler);
    spawn(declareGuard(m_channel), QStringLiteral("[窗口]"));
    QPointer<DesktopWindowNative> self(this);
    m_channel->setSyncMethodCallHandler([self](const MethodCall& call) {
        if (call.method != u"close_requested") {
            return MethodResult::error(QStringLiteral("unimplemented"),
                QStringLiteral("窗口不认识这个调用：") + call.method);
        }
        // self is a QPointer, so a request that comes after this object is destroyed gets an error
        // answer instead of touching freed memory; an empty handler is answered the same way.
        if (!self || !self->m_closeHandler) {
            return MethodResult::error(QStringLiteral("unimplemented"),
                QStringLiteral("这扇窗没接 ✕；原生那边会照老路直接销毁"));
        }
        // Started, not awaited: the answer goes back at once and the handler calls close().
        QMetaObject::invokeMethod(
            self,
            [self] {
                // Checked again because the handler may have been replaced by an empty one between
                // queueing and running.
                if (self && self->m_closeHandler) {
                    self->m_closeHandler();
                }
            },
            Qt::QueuedConnection);
        return MethodResult::success(QVariantMap { { QStringLiteral("ok"), true } });
    });
}

} // namespace vt
