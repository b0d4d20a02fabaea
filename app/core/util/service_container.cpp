/*
 * Keeps one instance per type key, made on first request and destroyed in reverse order of
 * insertion. Typed lookups and the QML entry point both check the finished services first, then
 * fall to a registered factory, then to a default way of making the type. Factories receive the
 * container and may ask it for further services, so building is recursive and guarded against
 * cycles. A QML engine finds its container through a dynamic property, which attachTo must set
 * before the lookup can succeed.
 */
#include "core/util/service_container.h"

#include "core/util/engine_service.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariant>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace vt {

namespace {
constexpr const char* kContainerProperty = "_vantorellContainer";

std::string typeName(std::type_index key)
{
    int status = 0;
    // The demangler allocates this buffer with malloc, so it is copied into the string and then
    // released with free; on failure the raw name is used.
    char* readable = abi::__cxa_demangle(key.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : key.name();
    std::free(readable);
    return name;
}
} // namespace

ServiceContainer::ServiceContainer(QObject* parent)
    : QObject(parent)
{
}

ServiceContainer::~ServiceContainer()
{
    // If A's factory requests B, B is inserted first and m_order is B, A; taking from the back
    // destroys A while B still exists.
    while (!m_order.empty()) {
        const auto key = m_order.back();
        m_order.pop_back();
        auto it = m_services.find(key);
        if (it == m_services.end()) {
            continue;
        }
        // Erasing the entry would destroy the function with it, so it is moved out first; it is
        // empty for borrowed instances.
        auto destroy = std::move(it->second.destroy);
        m_services.erase(it);
        if (destroy) {
            destroy();
        }
    }
}

void* ServiceContainer::build(std::type_index key, Fallback fallback)
{
    guardCycle(key, true);
    Entry made;
    try {
        if (auto it = m_factories.find(key); it != m_factories.end()) {
            made = it->second(*this);
        } else if (fallback) {
            made = fallback(*this);
        }
    } catch (...) {
        // The key must leave m_building on failure too, or the next attempt would be reported as a
        // cycle.
        guardCycle(key, false);
        throw;
    }
    guardCycle(key, false);
    if (!made.ptr) {
        throw std::logic_error("no service factory registered for " + typeName(key));
    }
    void* ptr = made.ptr;
    insert(key, ptr, std::move(made.destroy));
    return ptr;
}

void* ServiceContainer::resolve(std::type_index key, void* (*make)(), void (*destroy)(void*))
{
    if (auto it = m_services.find(key); it != m_services.end()) {
        return it->second.ptr;
    }
    // A registered factory wins over `make`; with neither, build throws an error naming the type.
    if (m_factories.contains(key) || !make) {
        return build(key, nullptr);
    }
    void* ptr = make();
    insert(key, ptr, [ptr, destroy]() { destroy(ptr); });
    return ptr;
}

void ServiceContainer::insert(std::type_index key, void* ptr, std::function<void()> destroy)
{
    m_services[key] = Entry { ptr, std::move(destroy) };
    m_order.push_back(key);
}

void ServiceContainer::dropExisting(std::type_index key)
{
    auto it = m_services.find(key);
    if (it == m_services.end()) {
        return;
    }
    auto destroy = std::move(it->second.destroy);
    m_services.erase(it);
    m_order.erase(std::remove(m_order.begin(), m_order.end(), key), m_order.end());
    if (destroy) {
        destroy();
    }
}

void ServiceContainer::guardCycle(std::type_index key, bool entering)
{
    if (entering) {
        if (std::find(m_building.begin(), m_building.end(), key) != m_building.end()) {
            throw std::logic_error("service dependency cycle at " + typeName(key));
        }
        m_building.push_back(key);
    } else {
        m_building.erase(std::remove(m_building.begin(), m_building.end(), key), m_building.end());
    }
}

void ServiceContainer::attachTo(QQmlEngine* engine)
{
    engine->setProperty(kContainerProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

ServiceContainer* ServiceContainer::of(QQmlEngine* engine)
{
    return of(static_cast<QJSEngine*>(engine));
}

ServiceContainer* ServiceContainer::of(QJSEngine* engine)
{
    if (!engine) {
        return nullptr;
    }
    // An engine without the property gives a null pointer here, which engineService passes on as a
    // null service.
    return qobject_cast<ServiceContainer*>(engine->property(kContainerProperty).value<QObject*>());
}

void* detail::engineService(
    QJSEngine* engine, std::type_index type, void* (*make)(), void (*destroy)(void*))
{
    auto* container = ServiceContainer::of(engine);
    return container ? container->resolve(type, make, destroy) : nullptr;
}

} // namespace vt
