#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>

namespace vt {

// The two prompts that follow sign-in, started by the home shell after its first frame: the
// update check and the notification-permission prompt. Until the settings and push features
// fill them in (by putting their own implementation in the container), they do nothing.
class StartupPrompts : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `context` is the home shell; a prompt shows nothing once it is gone.
    virtual void runUpdateCheck(QPointer<QQuickItem> context) { Q_UNUSED(context) }
    virtual void runPermissionPrompt() { }
};

} // namespace vt
