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
    Q_PROPERTY(QString token READ token WRITE setToken NOTIFY tokenChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY stateChanged)
    Q_PROPERTY(bool done READ done NOTIFY stateChanged)
public:
    static constexpr qint64 kCloseDelayMs = 1500;

    explicit QrLoginController(QObject* parent = nullptr);
    ~QrLoginController() override;

    [[nodiscard]] QString token() const { return m_token; }
    void setToken(const QString& token);
    [[nodiscard]] bool submitting() const { return m_submitting; }
    [[nodiscard]] bool done() const { return m_done; }

    Q_INVOKABLE void confirm();
    // Closes the page without a request.
    Q_INVOKABLE void cancel();

    QCoro::Task<> confirmTask();

Q_SIGNALS:
    void tokenChanged();
    void stateChanged();

protected:
    void started() override;

private:
    void close();

    QString m_token;
    bool m_submitting = false;
    bool m_done = false;
};

} // namespace vt
