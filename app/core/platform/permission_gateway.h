#pragma once

#include <QObject>

#include <QCoroTask>

#include <memory>

namespace vt {

// The platform's answer about one runtime permission. `unsupported`: the platform has no
// runtime permission for it; callers treat that like `granted`.
enum class PermissionStatus { granted, denied, permanentlyDenied, unsupported };

enum class RuntimePermission { microphone, camera, notifications };

// Status and request of one runtime permission.
class PermissionGateway : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<PermissionStatus> status(RuntimePermission permission) = 0;
    virtual QCoro::Task<PermissionStatus> request(RuntimePermission permission) = 0;
};

// Desktop systems have no runtime permissions: every answer is `unsupported`.
class SystemPermissionGateway final : public PermissionGateway {
    Q_OBJECT
public:
    using PermissionGateway::PermissionGateway;
    QCoro::Task<PermissionStatus> status(RuntimePermission) override
    {
        co_return PermissionStatus::unsupported;
    }
    QCoro::Task<PermissionStatus> request(RuntimePermission) override
    {
        co_return PermissionStatus::unsupported;
    }
};

} // namespace vt
