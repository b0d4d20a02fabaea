#pragma once

#include <QString>

namespace vt {

enum class AppEnv { dev, prod };

// Where the messaging backend is. The host is a build setting that the environment
// variable VANTORELL_API_HOST overrides; the scheme is always "https" (and "wss").
class AppConfig {
public:
    AppConfig() = default;
    AppConfig(QString host, QString hostToken, QString tokenSalt = {});
    static AppConfig fromSettings();

    [[nodiscard]] AppEnv environment() const { return AppEnv::prod; }
    [[nodiscard]] QString scheme() const { return QStringLiteral("https"); }
    [[nodiscard]] const QString& host() const { return m_host; }
    [[nodiscard]] const QString& hostToken() const { return m_hostToken; }
    [[nodiscard]] QString apiBase() const;
    [[nodiscard]] QString wssUrl() const;
    [[nodiscard]] QString toString() const;

    // The token that belongs to the host: hex MD5 of the derivation salt and the host.
    [[nodiscard]] QString expectedHostToken() const;
    // Logs a warning when the configured token does not match; never stops start-up.
    // Answers whether they matched.
    bool logSelfCheck() const;

private:
    QString m_host;
    QString m_hostToken;
    QString m_tokenSalt;
};

namespace AppInfo {
inline constexpr auto kVersion = "1.0.1";
// The desktop system this build runs on, as the footer names it ("Windows", "Linux", "macOS").
[[nodiscard]] QString platformName();
// "<text> for <platform> <version>".
[[nodiscard]] QString footer(const QString& text);
[[nodiscard]] QString siteName(const QString& name);
} // namespace AppInfo

} // namespace vt
