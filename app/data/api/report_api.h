#pragma once

#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;

// Reports of users, groups and messages. Failures are left to the caller.
class ReportApi {
public:
    explicit ReportApi(ApiClient& client);

    struct Report {
        QString toUser; // travels as a number when it is one
        QString msgId;
        qint64 serverId = 0;
        QString groupId;
        QString reason;
        QString detail;
        QString scene;
    };
    // The reply's "report_id", 0 when absent.
    QCoro::Task<qint64> submit(Report report);

private:
    ApiClient& m_client;
};

} // namespace vt
