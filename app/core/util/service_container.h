#pragma once

#include <QJSEngine>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

class QQmlEngine;

namespace vt {

// One per engine. A service is created on first read by the factory the composition
// registered for it (or, without one, by its default constructor) and lives as long as the
// container; services are destroyed in the reverse order of their creation. Only the
// composition and the engine read the container: services take what they use in their
// constructor.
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
        return *static_cast<T*>(build(key, &fallback<T>));
    }

    // How T is made on first read: the composition's registration. A later registration
    // replaces an earlier one; a service already made stays as it is.
    template <typename T> void factory(std::function<std::unique_ptr<T>(ServiceContainer&)> make)
    {
        m_factories[std::type_index(typeid(T))]
            = [make = std::move(make)](ServiceContainer& c) -> Entry {
            std::unique_ptr<T> made = make(c);
            if (!made) {
                return {};
            }
            return Entry { made.get(), [p = made.release()]() { delete p; } };
        };
    }

    template <typename T> [[nodiscard]] bool hasFactory() const
    {
        return m_factories.contains(std::type_index(typeid(T)));
    }

    // The service of a type known only by its key (QML singletons): made by its registered
    // factory on first read, else by `make` (null: the type has no default constructor).
    void* resolve(std::type_index key, void* (*make)(), void (*destroy)(void*));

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
    using Fallback = Entry (*)(ServiceContainer&);

    // Without a registration only a default-constructible service can be made.
    template <typename T> static Entry fallback(ServiceContainer&)
    {
        if constexpr (std::is_default_constructible_v<T>) {
            std::unique_ptr<T> made = std::make_unique<T>();
            return Entry { made.get(), [p = made.release()]() { delete p; } };
        } else {
            return {};
        }
    }
    // Makes the service of `key` (registered factory, else `fallback`) and keeps it; throws
    // naming the type when neither can make it.
    void* build(std::type_index key, Fallback fallback);
    void insert(std::type_index key, void* ptr, std::function<void()> destroy);
    void dropExisting(std::type_index key);
    void guardCycle(std::type_index key, bool entering);

    std::unordered_map<std::type_index, Entry> m_services;
    std::unordered_map<std::type_index, std::function<Entry(ServiceContainer&)>> m_factories;
    std::vector<std::type_index> m_order;
    std::vector<std::type_index> m_building;
};

} // namespace vt
