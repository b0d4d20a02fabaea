#pragma once

#include "core/util/service_container.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>

#include <QCoroTask>

namespace vt {

// What the sign-in screens' controllers share: they find their engine's container when QML
// completes them (tests attach one by hand), translate and toast through it, and run their
// requests as coroutines owned by the controller, so a page that goes takes its work along.
class LoginPageController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    explicit LoginPageController(QObject* parent = nullptr);
    ~LoginPageController() override;

    // Binds the controller to a container and runs its start (once).
    void attach(ServiceContainer& container);
    [[nodiscard]] bool isAttached() const { return !m_container.isNull(); }

    void classBegin() override { }
    void componentComplete() override;

protected:
    // The container is there from here on.
    virtual void started() { }

    [[nodiscard]] ServiceContainer& container() const { return *m_container; }
    [[nodiscard]] QString tr(const QString& key) const;
    void toastKey(const QString& key) const;
    void toast(const QString& text) const;

    // Runs `task` without waiting; a failure is logged under `tag`, never thrown on.
    void runDetached(QCoro::Task<> task, QString tag);

    // Removes the top page, or goes to `fallback` when it is the only one.
    void popOr(const QString& fallback) const;

private:
    QPointer<ServiceContainer> m_container;
};

} // namespace vt
