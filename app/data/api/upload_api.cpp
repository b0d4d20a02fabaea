/*
 * Packs a local file into a multipart form, sends it through the shared ApiClient and hands back
 * the data of the reply.
 */
#include "data/api/upload_api.h"

#include "core/net/api_client.h"

#include <QFileInfo>

namespace vt {

UploadApi::UploadApi(ApiClient& client)
    : m_client(client)
{
}

QCoro::Task<QJsonValue> UploadApi::uploadAvatar(QString filePath)
{
    const QFileInfo info(filePath);
    // Only the part after the last dot counts, in lower case: "photo.JPG" sends "jpg" and
    // "a.tar.gz" sends "gz", while the file name itself goes out unchanged.
    const QString ext = info.suffix().toLower();
    MultipartForm form;
    form.addField(QStringLiteral("ext"), ext.isEmpty() ? QStringLiteral("png") : ext);
    form.addFile(QStringLiteral("file"), filePath, info.fileName());
    const ApiResponse reply
        = co_await m_client.uploadEnvelope(QStringLiteral("/common/upload/uploadAvatar"), form);
    co_return reply.data;
}

QCoro::Task<QJsonObject> UploadApi::uploadEmoji(QString filePath)
{
    MultipartForm form;
    form.addFile(QStringLiteral("file"), filePath, QFileInfo(filePath).fileName());
    const ApiResponse reply
        = co_await m_client.uploadEnvelope(QStringLiteral("/common/upload/uploadEmoji"), form);
    co_return reply.dataAsMap();
}

} // namespace vt
