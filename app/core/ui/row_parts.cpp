/*
 * Creates row parts from QML files on demand and reaches the Theme singleton from C++. show()
 * calls make() the first time a part is needed, and make() takes the compiled file from a cache
 * kept per engine. Later calls only switch the part's visibility.
 */
#include "core/ui/row_parts.h"

#include <QFont>
#include <QHash>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

namespace vt::rowparts {

namespace {

// The parts' files, compiled once per engine.
QQmlComponent* componentOf(QQmlEngine* engine, const QString& url)
{
    // The components are children of their engine and die with it. The entry is removed at that
    // moment, so a later engine at the same address cannot find dangling pointers.
    static QHash<QQmlEngine*, QHash<QString, QQmlComponent*>> components;
    auto found = components.find(engine);
    if (found == components.end()) {
        QObject::connect(
            engine, &QObject::destroyed, engine, [engine] { components.remove(engine); });
        found = components.insert(engine, {});
    }
    // A reference into the hash: an unknown address inserts null, which is then filled in place.
    QQmlComponent*& component = (*found)[url];
    if (component == nullptr) {
        component = new QQmlComponent(engine, QUrl(url), QQmlComponent::PreferSynchronous, engine);
    }
    return component;
}

} // namespace

QObject* theme(QQmlEngine* engine)
{
    if (engine == nullptr) {
        return nullptr;
    }
    // A file's singleton has no type id to ask the engine for: a one-line object hands it over.
    QQmlComponent component(engine);
    component.setData(
        "import QtQml\nimport Vantorell.Ui\nQtObject { property QtObject theme: Theme }", QUrl());
    // Only the holder is deleted on return; the singleton belongs to the engine.
    const std::unique_ptr<QObject> holder(component.create());
    return holder ? holder->property("theme").value<QObject*>() : nullptr;
}

QQuickItem* make(
    QQuickItem* row, QQuickItem* parentItem, const QString& url, const QVariantMap& initial)
{
    QQmlEngine* engine = qmlEngine(row);
    QQmlComponent* component = engine != nullptr ? componentOf(engine, url) : nullptr;
    if (component == nullptr) {
        return nullptr;
    }
    QObject* made = component->createWithInitialProperties(initial, qmlContext(row));
    auto* item = qobject_cast<QQuickItem*>(made);
    if (item == nullptr) {
        qWarning("%s", qPrintable(component->errorString()));
        delete made;
        return nullptr;
    }
    // The QObject parent owns the part, while the parent item makes it appear in the scene; both
    // are needed.
    item->setParent(parentItem);
    item->setParentItem(parentItem);
    return item;
}

// A hidden part is kept for reuse, so initial applies only on creation and later values must be
// set by the caller.
QQuickItem* show(QQuickItem* row, QPointer<QQuickItem>& slot, const QString& url, bool shown,
    const QVariantMap& initial, QQuickItem* parentItem)
{
    if (!shown) {
        if (slot) {
            slot->setVisible(false);
        }
        return nullptr;
    }
    if (!slot) {
        slot = make(row, parentItem != nullptr ? parentItem : row, url, initial);
        if (!slot) {
            return nullptr;
        }
    }
    slot->setVisible(true);
    return slot;
}

void setPixelSize(QQuickItem* text, qreal size)
{
    // The whole font is read and written back to keep its family and weight. The size is rounded,
    // 12.5 to 13, and must come to at least 1.
    QFont font = text->property("font").value<QFont>();
    font.setPixelSize(qRound(size));
    text->setProperty("font", font);
}

} // namespace vt::rowparts
