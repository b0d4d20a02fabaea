#pragma once

#include "core/channel/method_codec.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>

#include <QCoroTask>

#include <functional>
#include <map>

namespace vt {
class Messenger;
}

namespace vt::host {

// The multi-window component, offered to the main engine over "vantorellim/multi_window":
// creates hidden child windows, each with an engine of its own started with one launch
// argument, lists the live ones with their arguments, shows one, and carries an encoded
// method call to a named channel of one child's engine. Window ids are never reused; the
// windows still open when the component goes are destroyed with it.
class MultiWindowHost : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/multi_window");
    static constexpr qint64 kMainWindowId = 0;

    // Makes the child window's engine: called with the new hidden window, its messenger and
    // its launch argument after the host attached its native channels.
    using StartChild = std::function<void(QQuickWindow*, Messenger*, const QString& launchArg)>;

    explicit MultiWindowHost(StartChild start, QObject* parent = nullptr);
    ~MultiWindowHost() override;

    QCoro::Task<MethodResult> handle(MethodCall call);
    // The main window's engine, reached by "invoke" with the id 0 (a call window's reports).
    void setMainMessenger(Messenger* messenger) { m_main = messenger; }

    // The live child windows by id.
    [[nodiscard]] QList<qint64> liveIds() const;
    [[nodiscard]] QQuickWindow* window(qint64 id) const;

private:
    struct Child {
        QPointer<QQuickWindow> window;
        QPointer<Messenger> messenger;
        QString launchArg;
    };
    MethodResult create(const QVariant& args);
    MethodResult list();
    MethodResult show(const QVariant& args);
    QCoro::Task<MethodResult> invoke(QVariant args);
    void prune();

    StartChild m_start;
    QPointer<Messenger> m_main;
    std::map<qint64, Child> m_children;
    qint64 m_nextId = 1;
};

} // namespace vt::host
