#include "engine.h"

#include "composition/composition.h"
#include "core/platform/messenger.h"
#include "core/store/credential_store.h"
#include "core/util/log.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "domain/session/startup_sequence.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "qml_plugin_imports.inc"

namespace vt {

namespace {

const QUrl kRootUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Root/Root.qml"));

// One preference store for the whole process, so no window overwrites another's keys. Never
// freed: a write may still be on its way when the last engine goes.
CredentialStore& processPreferences()
{
    static auto* store = new CredentialStore();
    return *store;
}

} // namespace

Engine::Engine(QQuickWindow* window, QStringList entryArgs, Messenger* messenger)
    : QObject(window)
    , m_window(window)
    , m_entryArgs(std::move(entryArgs))
    , m_messenger(messenger)
    , m_container(std::make_unique<ServiceContainer>())
    , m_qml(std::make_unique<QQmlEngine>())
{
    m_container->provide<CredentialStore>(&processPreferences());
    composeMainWindow(*m_container);
    prepareQmlEngine(*m_qml, *m_container);
}

Engine::~Engine()
{
    delete m_root;
    // The QML engine goes before the services its singletons point at.
    m_qml.reset();
    m_container.reset();
}

void Engine::prepareQmlEngine(QQmlEngine& engine, ServiceContainer& container)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    container.attachTo(&engine);
}

void Engine::start()
{
    // The start-up checks its QPointer to this engine after each step.
    spawn(this, startUp(), QStringLiteral("[启动]"), QStringLiteral("启动失败"));
}

QCoro::Task<> Engine::startUp()
{
    QPointer<Engine> self(this);
    try {
        // The services come up in their fixed order (preferences and language first); a child
        // window hands over instead and shows no root of ours.
        if (!co_await StartupSequence(*m_container, m_entryArgs).run() || !self) {
            co_return;
        }
        showRoot();
    } catch (const std::exception& e) {
        log::warn(u"[启动]", u"启动失败", QString::fromUtf8(e.what()));
        if (self) {
            Q_EMIT self->startFailed(QString::fromUtf8(e.what()));
        }
    }
}

void Engine::showRoot()
{
    QQmlComponent component(m_qml.get(), kRootUrl);
    QObject* created = component.create();
    if (!created) {
        const QString error = component.errorString();
        log::warn(u"[启动]", u"根界面加载失败", error);
        Q_EMIT startFailed(error);
        return;
    }
    m_root = qobject_cast<QQuickItem*>(created);
    if (!m_root) {
        delete created;
        Q_EMIT startFailed(QStringLiteral("root is not an item"));
        return;
    }
    QQuickItem* content = m_window->contentItem();
    m_root->setParentItem(content);
    m_root->setSize(content->size());
    connect(content, &QQuickItem::widthChanged, m_root,
        [this, content] { m_root->setWidth(content->width()); });
    connect(content, &QQuickItem::heightChanged, m_root,
        [this, content] { m_root->setHeight(content->height()); });
    Q_EMIT rootShown();
}

} // namespace vt
