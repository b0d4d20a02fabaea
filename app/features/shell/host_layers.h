#pragma once

#include <QHash>
#include <QObject>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <functional>

class QQmlEngine;
class QJSEngine;

namespace vt {

// What other features show in the host layers around every routed page of the main window,
// by slot ("groupCallBanner", "groupCallMiniBar"). A slot nobody filled shows only its page.
// A feature fills its slot with one call in the composition root; the layer builds the view
// once, with the objects the entry makes, when the window's root is made.
class HostLayers : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The view's required properties, by name. The objects belong to the engine's services
    // (they live as long as the window's root).
    using Properties = std::function<QVariantMap()>;
    struct Entry {
        QUrl view;
        Properties properties;
    };

    // Not default-constructible, so that QML gets the engine's instance through create().
    explicit HostLayers(QObject* parent);

    static HostLayers* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    void set(const QString& slot, Entry entry) { m_entries.insert(slot, std::move(entry)); }
    [[nodiscard]] bool has(const QString& slot) const { return m_entries.contains(slot); }

    // {"url", "properties"} of the view that fills `slot`; empty when nobody filled it.
    Q_INVOKABLE QVariantMap layer(const QString& slot) const;

private:
    QHash<QString, Entry> m_entries;
};

} // namespace vt
