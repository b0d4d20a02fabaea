#pragma once

#include "core/ws/ws_event.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <type_traits>

namespace vt {

// Hands each websocket event to the handler registered for its "type". A handler that
// throws is logged and never reaches the connection or the next event.
class WsRouter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<QCoro::Task<>(const WsEvent&)>;

    explicit WsRouter(QObject* parent = nullptr);

    // Sets or replaces the handler of one type.
    void registerHandler(const QString& type, Handler handler);
    // Sets or replaces several.
    void registerAll(const QHash<QString, Handler>& handlers);
    // A plain function as a handler.
    void registerSync(const QString& type, std::function<void(const WsEvent&)> handler);

    [[nodiscard]] bool hasHandler(const QString& type) const { return m_handlers.contains(type); }
    // Types that arrived without a handler, in order of arrival: the first kMaxUnknownTypes
    // only, each logged once, so a server inventing types cannot grow memory or the log.
    [[nodiscard]] const QStringList& unknownTypes() const { return m_unknownTypes; }
    static constexpr qsizetype kMaxUnknownTypes = 64;

    // Runs the type's handler; completes when it has. Never throws.
    QCoro::Task<> dispatch(WsEvent event);

private:
    // Shared, so a dispatch keeps the handler it started without copying the function.
    QHash<QString, std::shared_ptr<const Handler>> m_handlers;
    QStringList m_unknownTypes;
    bool m_unknownTypesFull = false;
};

} // namespace vt
