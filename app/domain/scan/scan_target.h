#pragma once

#include "data/model/group_join_info.h"

#include <QJsonObject>
#include <QString>

#include <optional>
#include <variant>

namespace vt {

// A product code: a server path on the API host with a token as its last segment.
struct ScanInternalTarget {
    QString path; // begins with "/"
    QString token; // the last non-empty segment of the path, raw (nothing decoded)

    [[nodiscard]] QString toString() const;
    friend bool operator==(const ScanInternalTarget&, const ScanInternalTarget&) = default;
};

// A web link ("http://" or "https://" at its start, in any case), as scanned.
struct ScanUrlTarget {
    QString url;

    [[nodiscard]] QString toString() const;
    friend bool operator==(const ScanUrlTarget&, const ScanUrlTarget&) = default;
};

// Anything else, trimmed (possibly empty).
struct ScanTextTarget {
    QString text;

    [[nodiscard]] QString toString() const;
    friend bool operator==(const ScanTextTarget&, const ScanTextTarget&) = default;
};

using ScanTarget = std::variant<ScanInternalTarget, ScanUrlTarget, ScanTextTarget>;

// What a scanned text is. `prefix` is the API origin as the codes carry it ("https://" and
// the API host); an empty prefix makes nothing internal.
[[nodiscard]] ScanTarget parseScanTarget(const QString& prefix, const QString& raw);
[[nodiscard]] QString scanTargetText(const ScanTarget& target);

// The server's answer to an internal code.
struct ScanVerdict {
    QString action;
    QString id;
    QString loginToken;
    std::optional<GroupJoinInfo> groupInfo; // only for the action "groupInfo"

    // Lenient: missing keys give empty texts, numbers their decimal text.
    [[nodiscard]] static ScanVerdict fromJson(const QJsonObject& map);
    [[nodiscard]] QString toString() const;
    friend bool operator==(const ScanVerdict&, const ScanVerdict&) = default;
};

// The page that handles a verdict, its value percent-encoded; none when the verdict names
// nothing the client can open.
[[nodiscard]] std::optional<QString> scanRouteOf(const ScanVerdict& verdict);

} // namespace vt
