/*
 * Posts one report as a flat JSON object and reads the id of the stored report from the reply.
 * Nothing is caught, so a failed request leaves submit as the client's exception.
 */
#include "data/api/report_api.h"

#include "core/net/api_client.h"
#include "core/util/json.h"

namespace vt {

ReportApi::ReportApi(ApiClient& client)
    : m_client(client)
{
}

// All seven keys are sent even when their fields are empty or 0; which of them must be filled is
// not checked here.
QCoro::Task<qint64> ReportApi::submit(Report report)
{
    // Built before the co_await: GCC 12 rejects string literals inside it.
    const QJsonObject body {
        { QStringLiteral("to_user"), json::idValue(report.toUser) },
        { QStringLiteral("msg_id"), report.msgId },
        { QStringLiteral("server_id"), report.serverId },
        { QStringLiteral("group_id"), report.groupId },
        { QStringLiteral("reason"), report.reason },
        { QStringLiteral("detail"), report.detail },
        { QStringLiteral("scene"), report.scene },
    };
    QString path = QStringLiteral("/enterprise/report/submit");
    const QJsonValue payload = body; // converted before the await, not inside it
    const ApiResponse reply = co_await m_client.send(std::move(path), payload);
    const QString key = QStringLiteral("report_id");
    co_return json::asInt(reply.dataAsMap().value(key));
}

} // namespace vt
