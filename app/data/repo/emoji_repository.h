#pragma once

#include "core/text/custom_emoji.h"

#include <QJsonObject>
#include <QList>
#include <QObject>

#include <QCoroTask>

namespace vt {

class EmojiApi;
class UploadApi;

// The user's custom stickers kept on the server. Failures are shown by the REST layer, then
// pass on.
class EmojiRepository : public QObject {
    Q_OBJECT
public:
    EmojiRepository(EmojiApi& emoji, UploadApi& upload, QObject* parent = nullptr);

    // In the server's order, without entries that have no picture address.
    QCoro::Task<QList<text::CustomEmoji>> list();
    QCoro::Task<> remove(QList<qint64> ids);
    // The stickers move to the front, in the given order.
    QCoro::Task<> moveToFront(QList<qint64> ids);
    // A new sticker from a local picture; the server adds it to the list itself.
    QCoro::Task<QJsonObject> upload(QString localPath);

private:
    EmojiApi& m_emoji;
    UploadApi& m_upload;
};

} // namespace vt
