#pragma once

#include <QJSEngine>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QQmlEngine;

namespace vt {

class ServiceContainer;

// How a service is made on first read. Services take the container in their constructor
// when they need other services; specialise this for anything else.
template <typename T> struct ServiceFactory {
    static std::unique_ptr<T> create(ServiceContainer& c)
    {
        if constexpr (std::is_constructible_v<T, ServiceContainer&>) {
            return std::make_unique<T>(c);
        } else {
            (void)c;
            return std::make_unique<T>();
        }
    }
};

// One per engine. A service is created on first read and lives as long as the container;
// services are destroyed in the reverse order of their creation.
class ServiceContainer : public QObject {
    Q_OBJECT
public:
    explicit ServiceContainer(QObject* parent = nullptr);
    ~ServiceContainer() override;

    template <typename T> T& get()
    {
        const std::type_index key(typeid(T));
        if (auto it = m_services.find(key); it != m_services.end()) {
            return *static_cast<T*>(it->second.ptr);
        }
        guardCycle(key, true);
        std::unique_ptr<T> made = ServiceFactory<T>::create(*this);
        guardCycle(key, false);
        T* raw = made.get();
        insert(key, raw, [p = made.release()]() { delete p; });
        return *raw;
    }

    template <typename T> [[nodiscard]] bool has() const
    {
        return m_services.contains(std::type_index(typeid(T)));
    }

    // Tests: put an instance in place before the first read. The container owns it.
    template <typename T, typename U = T> U& override(std::unique_ptr<U> instance)
    {
        static_assert(std::is_base_of_v<T, U>);
        const std::type_index key(typeid(T));
        dropExisting(key);
        U* raw = instance.get();
        insert(key, static_cast<T*>(raw), [p = instance.release()]() { delete p; });
        return *raw;
    }

    // Tests and process-wide services: an instance owned elsewhere that outlives the container.
    template <typename T> void provide(T* borrowed)
    {
        const std::type_index key(typeid(T));
        dropExisting(key);
        insert(key, borrowed, {});
    }

    // The container of the engine that owns a QML engine (for QML singletons).
    static ServiceContainer* of(QQmlEngine* engine);
    static ServiceContainer* of(QJSEngine* engine);
    void attachTo(QQmlEngine* engine);

private:
    struct Entry {
        void* ptr = nullptr;
        std::function<void()> destroy;
    };
    void insert(std::type_index key, void* ptr, std::function<void()> destroy);
    void dropExisting(std::type_index key);
    void guardCycle(std::type_index key, bool entering);

    std::unordered_map<std::type_index, Entry> m_services;
    std::vector<std::type_index> m_order;
    std::vector<std::type_index> m_building;
};

// QML singletons answer the service of the engine that asks, owned by C++:
//   static Foo* create(QQmlEngine* e, QJSEngine*) { return vt::qmlService<Foo>(e); }
template <typename T> T* qmlService(QJSEngine* engine)
{
    auto* container = ServiceContainer::of(engine);
    if (!container) {
        return nullptr;
    }
    T* service = &container->get<T>();
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
}

} // namespace vt
