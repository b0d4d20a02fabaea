#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppRouter;
class SessionStore;

// The me tab's page: the signed-in user's card and the rows that lead on.
class MineController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the me tab's slot")
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString account READ account NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    // Only isAuth 1 counts as verified here.
    Q_PROPERTY(bool verified READ verified NOTIFY changed)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY changed)
public:
    MineController(SessionStore& session, AppRouter& router, QObject* parent = nullptr);

    [[nodiscard]] QString name() const;
    [[nodiscard]] QString account() const;
    [[nodiscard]] QString avatar() const;
    [[nodiscard]] bool verified() const;
    [[nodiscard]] bool circleAvatar() const;

    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openQrCode();
    Q_INVOKABLE void openEmoji();
    Q_INVOKABLE void openSettings();

Q_SIGNALS:
    void changed();

private:
    SessionStore& m_session;
    AppRouter& m_router;
};

} // namespace vt
