/*
 * Sorts a scanned text into a server path, a web link or plain text, and maps the server's verdict
 * on a code to a page route. The prefix test runs before the link test, since a code carrying the
 * API origin would otherwise pass as an ordinary link.
 */
#include "domain/scan/scan_target.h"

#include "core/util/json.h"

#include <QUrl>

namespace vt {

QString ScanInternalTarget::toString() const
{
    // Both values go into one arg call, so a "%2" inside the path is not taken for the second
    // placeholder.
    return QStringLiteral("ScanInternalTarget(%1, token=%2)").arg(path, token);
}

QString ScanUrlTarget::toString() const
{
    return QStringLiteral("ScanUrlTarget(%1)").arg(url);
}

QString ScanTextTarget::toString() const
{
    return QStringLiteral("ScanTextTarget(%1)").arg(text);
}

QString scanTargetText(const ScanTarget& target)
{
    return std::visit([](const auto& t) { return t.toString(); }, target);
}

ScanTarget parseScanTarget(const QString& prefix, const QString& raw)
{
    const QString text = raw.trimmed();
    if (text.isEmpty()) {
        return ScanTextTarget {};
    }
    if (!prefix.isEmpty()) {
        const qsizetype at = text.indexOf(prefix);
        if (at >= 0) {
            const QString rest = QString(text).remove(at, prefix.size());
            // Skipping empty parts lets "/q/abc/" still give "abc", and "/" give no token.
            const QStringList pieces = rest.split(u'/', Qt::SkipEmptyParts);
            const QString token = pieces.isEmpty() ? QString() : pieces.constLast();
            if (rest.startsWith(u'/') && !token.isEmpty()) {
                return ScanInternalTarget { rest, token };
            }
        }
    }
    // Lowered for the test only; the target keeps the scanned case.
    const QString lower = text.toLower();
    if (lower.startsWith(u"http://") || lower.startsWith(u"https://")) {
        return ScanUrlTarget { text };
    }
    return ScanTextTarget { text };
}

ScanVerdict ScanVerdict::fromJson(const QJsonObject& map)
{
    ScanVerdict verdict;
    verdict.action = json::asText(map.value(QLatin1String("action")));
    verdict.id = json::asText(map.value(QLatin1String("id")));
    verdict.loginToken = json::asText(map.value(QLatin1String("loginToken")));
    if (verdict.action == u"groupInfo") {
        // The group's details are read from the same map as the action, not from a nested object.
        verdict.groupInfo = GroupJoinInfo::fromJson(map);
    }
    return verdict;
}

QString ScanVerdict::toString() const
{
    return QStringLiteral("ScanVerdict(%1, id=%2)").arg(action, id);
}

std::optional<QString> scanRouteOf(const ScanVerdict& verdict)
{
    // Percent-encoded output is pure ASCII, so Latin-1 loses nothing.
    const auto encoded
        = [](const QString& value) { return QString::fromLatin1(QUrl::toPercentEncoding(value)); };
    if (verdict.action == u"groupInfo") {
        if (verdict.id.isEmpty()) {
            return std::nullopt;
        }
        return QStringLiteral("/message/group/info?group_id=") + encoded(verdict.id);
    }
    if (verdict.action == u"userInfo") {
        if (verdict.id.isEmpty()) {
            return std::nullopt;
        }
        return QStringLiteral("/contacts/detail?id=") + encoded(verdict.id);
    }
    if (verdict.action == u"qrLogin") {
        if (verdict.loginToken.isEmpty()) {
            return std::nullopt;
        }
        return QStringLiteral("/login/qrlogin?token=") + encoded(verdict.loginToken);
    }
    // An action not handled above opens no page.
    return std::nullopt;
}

} // namespace vt
