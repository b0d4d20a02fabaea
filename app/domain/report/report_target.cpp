/*
 * Describes what is being reported and turns it into the request body. The factories fill only the
 * fields of their own kind and leave the rest at their defaults. toParams then copies the ids and
 * adds the scene's text to the reason and detail given by the caller.
 */
#include "domain/report/report_target.h"

namespace vt {

QString reportSceneValue(ReportScene scene)
{
    switch (scene) {
    case ReportScene::about:
        return QStringLiteral("about");
    case ReportScene::chat:
        return QStringLiteral("chat");
    case ReportScene::group:
        return QStringLiteral("group");
    case ReportScene::message:
        return QStringLiteral("message");
    case ReportScene::profile:
        return QStringLiteral("profile");
    }
    // Reached only by a value outside the enum, such as one cast from an integer. Without a
    // default label, compilers can warn when a new scene has no case.
    return QStringLiteral("about");
}

QString reportReasonCode(ReportReason reason)
{
    switch (reason) {
    case ReportReason::ad:
        return QStringLiteral("ad");
    case ReportReason::porn:
        return QStringLiteral("porn");
    case ReportReason::fraud:
        return QStringLiteral("fraud");
    case ReportReason::harass:
        return QStringLiteral("harass");
    case ReportReason::other:
        return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// A new reason needs a case here and in reportReasonCode, and an entry in kReportReasons.
QString reportReasonLabelKey(ReportReason reason)
{
    switch (reason) {
    case ReportReason::ad:
        return QStringLiteral("report.reasonAd");
    case ReportReason::porn:
        return QStringLiteral("report.reasonPorn");
    case ReportReason::fraud:
        return QStringLiteral("report.reasonFraud");
    case ReportReason::harass:
        return QStringLiteral("report.reasonHarass");
    case ReportReason::other:
        return QStringLiteral("report.reasonOther");
    }
    return QStringLiteral("report.reasonOther");
}

ReportTarget ReportTarget::platform()
{
    // The defaults mean the scene "about" and no ids, so hasTarget is false for it.
    return {};
}

ReportTarget ReportTarget::user(ReportScene scene, QString userId, QString name)
{
    ReportTarget t;
    t.scene = scene;
    t.userId = std::move(userId);
    t.name = std::move(name);
    return t;
}

ReportTarget ReportTarget::group(QString groupId, QString name)
{
    ReportTarget t;
    t.scene = ReportScene::group;
    t.groupId = std::move(groupId);
    t.name = std::move(name);
    return t;
}

// The texts share one type, so swapped arguments still compile; keep to the declared order.
ReportTarget ReportTarget::message(
    QString groupId, QString msgId, QString preview, qint64 serverId, QString userId, QString name)
{
    ReportTarget t;
    t.scene = ReportScene::message;
    t.groupId = std::move(groupId);
    t.msgId = std::move(msgId);
    t.preview = std::move(preview);
    t.serverId = serverId;
    t.userId = std::move(userId);
    t.name = std::move(name);
    return t;
}

bool ReportTarget::hasTarget() const
{
    // One identifier is enough. A serverId of 0, the default, or below counts as unset.
    return !userId.isEmpty() || !msgId.isEmpty() || !groupId.isEmpty() || serverId > 0;
}

ReportApi::Report ReportTarget::toParams(QString detail, QString reasonCode) const
{
    ReportApi::Report r;
    r.toUser = userId;
    r.msgId = msgId;
    r.serverId = serverId;
    r.groupId = groupId;
    r.reason = std::move(reasonCode);
    r.detail = std::move(detail);
    r.scene = reportSceneValue(scene);
    return r;
}

} // namespace vt
