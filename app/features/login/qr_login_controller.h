#pragma once

#include "features/login/login_page_controller.h"

#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The phone side of QR sign-in: a signed-in user confirms the sign-in of a desktop client
// whose code they scanned. Without a token the page closes itself.
class QrLoginController : public LoginPageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Built by the sign-in feature's factory")
    Q_PROPERTY(QString token READ token CONSTANT)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
public:
    static constexpr qint64 kCloseDelayMs = 1500;

    QrLoginController(LoginServices services, QString token, QObject* parent = nullptr);
    ~QrLoginController() override;

    [[nodiscard]] QString token() const { return m_token; }
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool done() const { return m_done; }

    Q_INVOKABLE void confirm();
    // Closes the page without a request.
    Q_INVOKABLE void cancel();

    OwnedTask<> confirmTask();

Q_SIGNALS:
    void stateChanged();

private:
    void close();

    QString m_token;
    bool m_submitting = false;
    bool m_done = false;
};

} // namespace vt
