#pragma once

#include "core/util/owned_task.h"
#include "features/login/login_services.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

// What the sign-in screens' controllers share: the services they are built with, translating
// and toasting through them, and requests run as coroutines owned by the controller, so a
// page that goes takes its work along. The feature's factory builds them; pages receive them.
class LoginPageController : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    explicit LoginPageController(LoginServices services, QObject* parent = nullptr);
    ~LoginPageController() override;

protected:
    [[nodiscard]] const LoginServices& services() const { return m_services; }
    [[nodiscard]] QString tr(const QString& key) const;
    void toastKey(const QString& key) const;
    void toast(const QString& text) const;

    // Runs `task` without waiting, bound to this controller; a failure is logged under `tag`.
    void runDetached(OwnedTask<> task, QString tag);

    // Removes the top page, or goes to `fallback` when it is the only one.
    void popOr(const QString& fallback) const;

private:
    LoginServices m_services;
};

} // namespace vt
