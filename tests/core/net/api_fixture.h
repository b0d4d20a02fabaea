#pragma once

#include "await.h"
#include "core/net/api_exception.h"

#include <QEventLoop>

#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace vt::test {

// The outcome of a call that runs while the test moves the clock or the server.
template <typename T> struct Pending {
    std::optional<T> value;
    std::unique_ptr<ApiException> error;
    bool done = false;
};

template <typename T> std::shared_ptr<Pending<T>> startCall(QCoro::Task<T> task)
{
    auto pending = std::make_shared<Pending<T>>();
    [](QCoro::Task<T> t, std::shared_ptr<Pending<T>> p) -> QCoro::Task<> {
        try {
            p->value = co_await std::move(t);
        } catch (const ApiException& e) {
            p->error = e.clone();
        }
        p->done = true;
    }(std::move(task), pending);
    return pending;
}

} // namespace vt::test
