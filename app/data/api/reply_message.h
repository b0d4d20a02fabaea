#pragma once

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;

// Posts quietly (the caller shows its own text) and answers the reply's "msg", empty when
// absent. Failures are thrown unchanged.
QCoro::Task<QString> replyMessage(ApiClient& client, QString path, QJsonObject body);

} // namespace vt
