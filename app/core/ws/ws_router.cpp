/*
 * Finds an event's handler by its type in a hash and awaits it inside a try block, so a failing
 * handler ends in a log line instead of an exception. Every way of registering ends in
 * registerHandler, where the last handler given for a type wins. Types without a handler go into a
 * bounded list, which also decides what is logged.
 */
#include "core/ws/ws_router.h"

#include "core/util/log.h"
#include "core/util/log_excerpt.h"

namespace vt {

WsRouter::WsRouter(QObject* parent)
    : QObject(parent)
{
}

void WsRouter::registerHandler(const QString& type, Handler handler)
{
    m_handlers.insert(type, std::make_shared<const Handler>(std::move(handler)));
}

void WsRouter::registerAll(const QHash<QString, Handler>& handlers)
{
    for (auto it = handlers.begin(); it != handlers.end(); ++it) {
        registerHandler(it.key(), it.value());
    }
}

void WsRouter::registerSync(const QString& type, std::function<void(const WsEvent&)> handler)
{
    registerHandler(type, [handler = std::move(handler)](const WsEvent& event) -> QCoro::Task<> {
        handler(event); // before any suspension, so the captured function is still alive
        co_return;
    });
}

QCoro::Task<> WsRouter::dispatch(WsEvent event)
{
    const auto it = m_handlers.constFind(event.type);
    if (it == m_handlers.constEnd()) {
        if (m_unknownTypes.contains(event.type)) {
            co_return;
        }
        // With the limit at 64, the 64th distinct type is still stored and logged, the 65th logs
        // the limit notice once, and later new types leave no trace.
        if (m_unknownTypes.size() < kMaxUnknownTypes) {
            m_unknownTypes.append(event.type);
            log::line(QStringLiteral("[WS] 收到未处理的事件：%1（已记入 unknownTypes）")
                          .arg(log::clip(event.type, 64)));
        } else if (!m_unknownTypesFull) {
            m_unknownTypesFull = true;
            log::line(QStringLiteral("[WS] 未处理的事件类型过多：之后的不再记录（上限 %1）")
                          .arg(kMaxUnknownTypes));
        }
        co_return;
    }
    // Held: the handler may be replaced while it runs. Nothing of the router is touched
    // after the handler, which may outlive it.
    const std::shared_ptr<const Handler> handler = it.value();
    const QString type = event.type;
    try {
        // The event was taken by value and lives in this coroutine's frame, so the reference given
        // to the handler stays valid while the handler is suspended.
        co_await (*handler)(event);
    } catch (const std::exception& e) {
        log::warnLine(QStringLiteral("[WS] 处理事件 %1 失败：%2")
                          .arg(log::clip(type, 64), QString::fromUtf8(e.what())));
    } catch (...) {
        log::warnLine(QStringLiteral("[WS] 处理事件 %1 失败：未知错误").arg(log::clip(type, 64)));
    }
}

} // namespace vt
