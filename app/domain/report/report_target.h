#pragma once

#include "data/api/report_api.h"

#include <QMetaType>
#include <QString>

#include <array>

namespace vt {

// Where a report was started; sent as "scene".
enum class ReportScene { about, chat, group, message, profile };
[[nodiscard]] QString reportSceneValue(ReportScene scene);

// Why, in the order the forms list them.
enum class ReportReason { ad, porn, fraud, harass, other };
inline constexpr std::array kReportReasons { ReportReason::ad, ReportReason::porn,
    ReportReason::fraud, ReportReason::harass, ReportReason::other };
// Sent as "reason".
[[nodiscard]] QString reportReasonCode(ReportReason reason);
// The translation key shown for it.
[[nodiscard]] QString reportReasonLabelKey(ReportReason reason);

// What is reported. `name` and `preview` are for the form only.
struct ReportTarget {
    QString userId;
    QString name;
    QString msgId;
    qint64 serverId = 0;
    QString groupId;
    QString preview;
    ReportScene scene = ReportScene::about;

    // The platform as a whole (the about page's complaint).
    [[nodiscard]] static ReportTarget platform();
    [[nodiscard]] static ReportTarget user(ReportScene scene, QString userId, QString name);
    [[nodiscard]] static ReportTarget group(QString groupId, QString name);
    [[nodiscard]] static ReportTarget message(QString groupId, QString msgId, QString preview,
        qint64 serverId, QString userId, QString name);

    // A user, message or group is named; the name and preview alone do not count.
    [[nodiscard]] bool hasTarget() const;
    // The request body; every key is always sent.
    [[nodiscard]] ReportApi::Report toParams(QString detail, QString reasonCode) const;

    friend bool operator==(const ReportTarget&, const ReportTarget&) = default;
};

} // namespace vt

Q_DECLARE_METATYPE(vt::ReportTarget)
