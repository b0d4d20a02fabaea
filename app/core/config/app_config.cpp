/*
 * Works out where the backend is and supplies product texts for the interface. fromSettings
 * gathers host, token and salt into an AppConfig, whose URLs are then composed from the host on
 * request; logSelfCheck only compares tokens and reports, leaving the addresses as they are. The
 * AppInfo helpers are independent of that state.
 */
#include "core/config/app_config.h"

#include "core/config/settings.h"
#include "core/util/log.h"

#include <QCryptographicHash>

#ifndef VANTORELL_API_HOST
#define VANTORELL_API_HOST "im.vantorell.com"
#endif
#ifndef VANTORELL_HOST_TOKEN
#define VANTORELL_HOST_TOKEN ""
#endif
#ifndef VANTORELL_HOST_TOKEN_SALT
#define VANTORELL_HOST_TOKEN_SALT ""
#endif

namespace vt {

AppConfig::AppConfig(QString host, QString hostToken, QString tokenSalt)
    : m_host(std::move(host))
    , m_hostToken(std::move(hostToken))
    , m_tokenSalt(std::move(tokenSalt))
{
}

AppConfig AppConfig::fromSettings()
{
    // The quoted name is looked up in the environment; the bare macro of the same name is the
    // build's fallback and must expand to a string literal.
    return AppConfig(setting("VANTORELL_API_HOST", QStringLiteral(VANTORELL_API_HOST)),
        setting("VANTORELL_HOST_TOKEN", QStringLiteral(VANTORELL_HOST_TOKEN)),
        setting("VANTORELL_HOST_TOKEN_SALT", QStringLiteral(VANTORELL_HOST_TOKEN_SALT)));
}

QString AppConfig::apiBase() const
{
    return scheme() + QStringLiteral("://") + m_host;
}

QString AppConfig::wssUrl() const
{
    return QStringLiteral("wss://") + m_host + QStringLiteral("/wss");
}

QString AppConfig::toString() const
{
    return QStringLiteral("AppConfig(prod, ") + apiBase() + QLatin1Char(')');
}

QString AppConfig::expectedHostToken() const
{
    return QString::fromLatin1(
        QCryptographicHash::hash((m_tokenSalt + m_host).toUtf8(), QCryptographicHash::Md5).toHex());
}

bool AppConfig::logSelfCheck() const
{
    // toHex gives lowercase digits, so ignoring case accepts a token configured in uppercase.
    if (expectedHostToken().compare(m_hostToken, Qt::CaseInsensitive) == 0) {
        return true;
    }
    log::warnLine(QStringLiteral("[AppConfig] hostToken 与域名不匹配（老端同样存在这个问题）：\n"
                                 "  host = %1\n"
                                 "  请求仍然发往 %2")
                      .arg(m_host, apiBase()));
    return false;
}

namespace AppInfo {

QString platformName()
{
#if defined(Q_OS_WIN)
    return QStringLiteral("Windows");
#elif defined(Q_OS_MACOS)
    return QStringLiteral("macOS");
#else
    return QStringLiteral("Linux");
#endif
}

QString footer(const QString& text)
{
    return text + QStringLiteral(" for ") + platformName() + u' ' + QLatin1String(kVersion);
}

QString siteName(const QString& name)
{
    QString n;
    n.reserve(name.size());
    for (QChar c : name.toLower()) {
        // Case, spaces, "-" and "_" do not count: "I_M" becomes "im" and matches, as does a blank
        // name through the empty entry. A name without a match is returned as it came.
        if (!c.isSpace() && c != u'-' && c != u'_') {
            n += c;
        }
    }
    static const QStringList ours { QString(), QStringLiteral("im"), QStringLiteral("vantorellim"),
        QStringLiteral("zavix"), QStringLiteral("zavixim") };
    if (ours.contains(n)) {
        return QStringLiteral("Vantorell");
    }
    return name;
}

} // namespace AppInfo

} // namespace vt
