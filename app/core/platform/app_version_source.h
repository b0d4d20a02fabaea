#pragma once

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

// Reads the source once per container and keeps the result.
class AppVersionInfoProvider {
public:
    explicit AppVersionInfoProvider(AppVersionSource& source);
    QCoro::Task<AppVersionInfo> get();

private:
    AppVersionSource& m_source;
    std::optional<AppVersionInfo> m_info;
};

} // namespace vt
