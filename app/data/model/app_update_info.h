#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vt {

// The platforms an update decision can be for; "other" (Linux and the rest) has no manifest
// key.
enum class TargetPlatform { android, ios, windows, macos, other };

// The manifest key of a platform: none for the platforms the manifest does not know.
[[nodiscard]] std::optional<QString> platformKeyOf(TargetPlatform platform);

// One platform's entry of the update manifest.
struct AppUpdateInfo {
    QString version;
    qint64 code = 0;
    QString url; // never blank
    QString note;
    bool force = false;

    // Newer than the running build: by build codes when both are known, else by version names.
    [[nodiscard]] bool isNewerThan(qint64 localCode, const QString& localName) const;
    [[nodiscard]] QString toString() const;
    bool operator==(const AppUpdateInfo&) const = default;
};

[[nodiscard]] size_t qHash(const AppUpdateInfo& info, size_t seed = 0);

// The entry under `key`, read leniently; none when the key is empty, the value is not an
// object or its "url" is blank.
[[nodiscard]] std::optional<AppUpdateInfo> appUpdateEntryOf(
    const QJsonObject& manifest, const QString& key);

// 1 when version name a is higher than b, -1 when lower, 0 when equal; missing parts count as 0.
[[nodiscard]] int compareVersionNames(const QString& a, const QString& b);

// The number leading each dotted part ("v2" 2, "10a5" 10, "beta" 0).
[[nodiscard]] QList<qint64> versionPartsOf(const QString& name);

} // namespace vt
