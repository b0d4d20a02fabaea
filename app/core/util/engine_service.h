#pragma once

#include <QJSEngine>

#include <type_traits>
#include <typeindex>

namespace vt {

namespace detail {
// The service of `type` in the services of the engine that asks (made by its registered
// factory on first read, else by `make`); null when the engine has no services.
void* engineService(
    QJSEngine* engine, std::type_index type, void* (*make)(), void (*destroy)(void*));
} // namespace detail

// A QML singleton's create() answers the service of the engine that asks, owned by C++:
//   static Foo* create(QQmlEngine*, QJSEngine* e) { return vt::engineService<Foo>(e); }
template <typename T> T* engineService(QJSEngine* engine)
{
    static_assert(std::is_base_of_v<QObject, T>);
    void* (*make)() = nullptr;
    void (*destroy)(void*) = nullptr;
    if constexpr (std::is_default_constructible_v<T>) {
        make = []() -> void* { return new T; };
        destroy = [](void* p) { delete static_cast<T*>(p); };
    }
    auto* service = static_cast<T*>(detail::engineService(engine, typeid(T), make, destroy));
    if (service) {
        QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    }
    return service;
}

} // namespace vt
