#include "core/util/service_container.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QVariant>

#include <algorithm>
#include <stdexcept>

namespace vt {

namespace {
constexpr const char* kContainerProperty = "_vantorellContainer";
}

ServiceContainer::ServiceContainer(QObject* parent)
    : QObject(parent)
{
}

ServiceContainer::~ServiceContainer()
{
    while (!m_order.empty()) {
        const auto key = m_order.back();
        m_order.pop_back();
        auto it = m_services.find(key);
        if (it == m_services.end()) {
            continue;
        }
        auto destroy = std::move(it->second.destroy);
        m_services.erase(it);
        if (destroy) {
            destroy();
        }
    }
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
            throw std::logic_error(std::string("service dependency cycle at ") + key.name());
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
    return qobject_cast<ServiceContainer*>(engine->property(kContainerProperty).value<QObject*>());
}

} // namespace vt
