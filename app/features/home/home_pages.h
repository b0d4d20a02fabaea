#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantMap>

#include <functional>

namespace vt {

// The pages other features put into the home shell and the desktop frame, by slot: the four
// tab bodies ("message", "contacts", "compass", "mine"), the chat page ("chat") and the
// contact detail ("contactDetail"). A slot nobody filled shows its placeholder. A feature
// fills its slot with one call in the composition root.
class HomePages : public QObject {
    Q_OBJECT
public:
    // Builds the page's controller from the slot's arguments.
    using Factory = std::function<QObject*(const QVariantMap& args)>;
    // Builds every object the page receives (a controller and its models), by property name.
    // Its arguments carry the slot as "owner", for objects the page does not receive.
    using PropertiesFactory = std::function<QVariantMap(const QVariantMap& args)>;
    struct Entry {
        QUrl page;
        Factory controller; // none: the page needs no controller
        PropertiesFactory properties = {}; // set instead of `controller` for several objects
    };

    using QObject::QObject;

    void set(const QString& slot, Entry entry) { m_entries.insert(slot, std::move(entry)); }
    [[nodiscard]] const Entry* find(const QString& slot) const
    {
        const auto it = m_entries.constFind(slot);
        return it == m_entries.cend() ? nullptr : &it.value();
    }

private:
    QHash<QString, Entry> m_entries;
};

} // namespace vt
