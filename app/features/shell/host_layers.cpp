/*
 * Keeps a table of views by slot name and turns an entry into the map that QML reads, running the
 * entry's properties function on each request.
 */
#include "features/shell/host_layers.h"

#include "core/util/engine_service.h"

namespace vt {

HostLayers::HostLayers(QObject* parent)
    : QObject(parent)
{
}

HostLayers* HostLayers::create(QQmlEngine* qmlEngine, QJSEngine* jsEngine)
{
    Q_UNUSED(qmlEngine);
    return engineService<HostLayers>(jsEngine);
}

QVariantMap HostLayers::layer(const QString& slot) const
{
    const auto it = m_entries.constFind(slot);
    // An entry with an empty URL counts as unfilled, and its properties function is not run.
    if (it == m_entries.cend() || it->view.isEmpty()) {
        return {};
    }
    const QVariantMap properties = it->properties ? it->properties() : QVariantMap();
    // Services handed to QML stay C++'s: the view must never collect them.
    for (const QVariant& value : properties) {
        // Numbers and strings give null here and are skipped.
        if (QObject* object = value.value<QObject*>()) {
            QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
        }
    }
    return { { QStringLiteral("url"), it->view }, { QStringLiteral("properties"), properties } };
}

} // namespace vt
