#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

class AppI18n;
class MethodChannel;
class MessengerEnd;

// Gives the host's tray menu and balloon their texts in the user's language.
class TrayNative : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/tray");

    explicit TrayNative(MessengerEnd* end, QObject* parent = nullptr);
    ~TrayNative() override;

    // Sends the texts when the language differs from the last one sent (even when that send
    // failed, so a failing host is not asked again until the language changes).
    OwnedTask<> configure(const AppI18n& i18n);
    // Configures now and after every change of the table.
    void follow(AppI18n& i18n);

private:
    MethodChannel* m_channel;
    QString m_lastCode;
    bool m_sent = false;
};

} // namespace vt
