/*
 * Reads one platform's entry out of an update manifest and decides whether it is newer than the
 * running build. The platform key selects the entry, the entry is parsed leniently, and the result
 * is compared by build code or, failing that, by dotted version name.
 */
#include "data/model/app_update_info.h"

#include "core/util/json.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace vt {

std::optional<QString> platformKeyOf(TargetPlatform platform)
{
    switch (platform) {
    case TargetPlatform::android:
        return QStringLiteral("android");
    case TargetPlatform::ios:
        return QStringLiteral("ios");
    case TargetPlatform::windows:
        return QStringLiteral("windows");
    case TargetPlatform::macos:
        return QStringLiteral("macos");
    case TargetPlatform::other:
        return std::nullopt;
    }
    return std::nullopt;
}

bool AppUpdateInfo::isNewerThan(qint64 localCode, const QString& localName) const
{
    // Codes below 1 count as unknown, and a missing code is read as 0. One unknown side is enough
    // to fall back to the names.
    if (code >= 1 && localCode >= 1) {
        return localCode < code;
    }
    return compareVersionNames(version, localName) > 0;
}

QString AppUpdateInfo::toString() const
{
    // Only the length of the note is printed, not its text.
    const QString notePart = note.isEmpty()
        ? QString()
        : QStringLiteral(" note=") + QString::number(note.size()) + QStringLiteral("字");
    return QStringLiteral("AppUpdateInfo(") + version + QLatin1Char('+') + QString::number(code)
        + QStringLiteral(" force=") + (force ? QStringLiteral("true") : QStringLiteral("false"))
        + QLatin1Char(' ') + url + notePart + QStringLiteral(" )");
}

size_t qHash(const AppUpdateInfo& info, size_t seed)
{
    // Covers the same five fields as the defaulted equality, so equal entries hash alike; a new
    // field belongs in both.
    return qHashMulti(seed, info.version, info.code, info.url, info.note, info.force);
}

std::optional<AppUpdateInfo> appUpdateEntryOf(const QJsonObject& manifest, const QString& key)
{
    if (key.isEmpty()) {
        return std::nullopt;
    }
    const QJsonValue value = manifest.value(key);
    if (!value.isObject()) {
        return std::nullopt;
    }
    const QJsonObject entry = value.toObject();
    AppUpdateInfo info;
    info.url = json::asText(entry.value(u"url")).trimmed();
    // The url is the one required field; the others fall back to defaults.
    if (info.url.isEmpty()) {
        return std::nullopt;
    }
    info.version = json::asText(entry.value(u"version")).trimmed();
    info.code = json::asInt(entry.value(u"code"), 0);
    info.note = json::asText(entry.value(u"note"));
    info.force = json::asBool(entry.value(u"force"), false);
    return info;
}

QList<qint64> versionPartsOf(const QString& name)
{
    // Skips any non-digits before the first run of digits and ignores what follows, so "rc3b7"
    // gives 3.
    static const QRegularExpression leadingNumber(QStringLiteral("^[^0-9]*([0-9]+)"));
    QList<qint64> parts;
    for (const QString& piece : name.split(QLatin1Char('.'))) {
        const QRegularExpressionMatch match = leadingNumber.match(piece.trimmed());
        qint64 value = 0;
        if (match.hasMatch()) {
            bool ok = false;
            value = match.captured(1).toLongLong(&ok);
            // Digits too large for qint64 make the conversion fail, and the part counts as 0.
            if (!ok) {
                value = 0;
            }
        }
        parts << value;
    }
    return parts;
}

int compareVersionNames(const QString& a, const QString& b)
{
    const QList<qint64> pa = versionPartsOf(a);
    const QList<qint64> pb = versionPartsOf(b);
    const qsizetype count = std::max(pa.size(), pb.size());
    for (qsizetype i = 0; i < count; ++i) {
        // The shorter list is padded with zeros, so "1.2" equals "1.2.0". Parts compare as
        // numbers: "1.10" against "1.9" ties on 1, then 10 > 9 returns 1.
        const qint64 x = i < pa.size() ? pa.at(i) : 0;
        const qint64 y = i < pb.size() ? pb.at(i) : 0;
        if (x != y) {
            return x > y ? 1 : -1;
        }
    }
    return 0;
}

} // namespace vt
