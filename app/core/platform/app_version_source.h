#pragma once

#include "core/util/service_container.h"

#include <QString>

#include <QCoroTask>

#include <memory>

namespace vt {

class MessengerEnd;

struct AppVersionInfo {
    QString name;
    qint64 code = 0;

    [[nodiscard]] static AppVersionInfo fallback() { return { QStringLiteral("1.0.1"), 0 }; }
    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("AppVersionInfo(") + name + QChar(u'+') + QString::number(code)
            + QChar(u')');
    }
    bool operator==(const AppVersionInfo&) const = default;
};

// Where the running client's version comes from.
class AppVersionSource {
public:
    virtual ~AppVersionSource() = default;
    // Never fails: an unreadable version gives the fallback.
    virtual QCoro::Task<AppVersionInfo> read() = 0;
};

// Asks the host over "vantorellim/app_info".
class PlatformAppVersionSource : public AppVersionSource {
public:
    explicit PlatformAppVersionSource(MessengerEnd* end);
    QCoro::Task<AppVersionInfo> read() override;

    // The answer map as read: the name's text, the code parsed from its text.
    [[nodiscard]] static AppVersionInfo fromAnswer(const QVariant& answer);

private:
    MessengerEnd* m_end;
};

template <> struct ServiceFactory<AppVersionSource> {
    static std::unique_ptr<AppVersionSource> create(ServiceContainer& c);
};

// Reads the source once per container and keeps the result.
class AppVersionInfoProvider {
public:
    explicit AppVersionInfoProvider(ServiceContainer& container);
    QCoro::Task<AppVersionInfo> get();

private:
    ServiceContainer& m_container;
    std::optional<AppVersionInfo> m_info;
};

} // namespace vt
