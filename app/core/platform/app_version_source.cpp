/*
 * Gets the running client's version from the host and remembers it. read() turns a thrown
 * std::exception into the fallback, fromAnswer() does the same for an answer without a name, and
 * get() keeps whatever came back, the fallback included, for later calls.
 */
#include "core/platform/app_version_source.h"

#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/util/log.h"

#include <QPointer>

namespace vt {

PlatformAppVersionSource::PlatformAppVersionSource(MessengerEnd* end)
    : m_end(end)
{
}

AppVersionInfo PlatformAppVersionSource::fromAnswer(const QVariant& answer)
{
    const QVariantMap map = answer.toMap();
    const QString name = map.value(QStringLiteral("name")).toString();
    if (name.isEmpty()) {
        return AppVersionInfo::fallback();
    }
    bool ok = false;
    // Going through text lets the code arrive as a number or a string: 42 and " 42 " both give 42,
    // while "4x" gives 0 and the name is still kept.
    const qint64 code = map.value(QStringLiteral("code")).toString().trimmed().toLongLong(&ok);
    return { name, ok ? code : 0 };
}

QCoro::Task<AppVersionInfo> PlatformAppVersionSource::read()
{
    try {
        MethodChannel channel(QStringLiteral("vantorellim/app_info"), m_end);
        const QString method = QStringLiteral("version");
        const QVariant none;
        const QVariant answer = co_await channel.invokeMethod(method, none);
        co_return fromAnswer(answer);
    } catch (const std::exception& e) {
        log::line(
            QStringLiteral("[版本] 读不到本机版本，用常量兜底：") + QString::fromUtf8(e.what()));
    }
    co_return AppVersionInfo::fallback();
}

AppVersionInfoProvider::AppVersionInfoProvider(AppVersionSource& source)
    : m_source(source)
{
}

QCoro::Task<AppVersionInfo> AppVersionInfoProvider::get()
{
    if (!m_info) {
        AppVersionInfo info = co_await m_source.read();
        m_info = info;
    }
    co_return *m_info;
}

} // namespace vt
