#pragma once

#include <QObject>
#include <QPointer>

#include <utility>

namespace vt {

// A callback for code that keeps a plain function (a connection's listener), bound to
// `context` as QObject::connect binds a slot to its receiver: it runs while the context exists
// and does nothing once it went. A lambda cannot be an owned task; this is its one check.
template <typename F> auto boundTo(QObject* context, F call)
{
    return [context = QPointer<QObject>(context), call = std::move(call)](auto&&... args) {
        if (context) {
            call(std::forward<decltype(args)>(args)...);
        }
    };
}

} // namespace vt
