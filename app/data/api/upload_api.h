#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;

// Avatar and sticker uploads (multipart). Failures are always shown, then thrown.
class UploadApi {
public:
    explicit UploadApi(ApiClient& client);

    // The local picture at `filePath`, sent under its own name with its real extension as
    // "ext" ("png" when it has none). Answers the reply's data unchanged.
    QCoro::Task<QJsonValue> uploadAvatar(QString filePath);
    QCoro::Task<QJsonObject> uploadEmoji(QString filePath);

private:
    ApiClient& m_client;
};

} // namespace vt
