/*
 * Custom emoji live on the server: listing turns its JSON rows into emoji values, while removing,
 * moving and uploading go straight to the APIs with no copy held here.
 */
#include "data/repo/emoji_repository.h"

#include "data/api/emoji_api.h"
#include "data/api/upload_api.h"

namespace vt {

EmojiRepository::EmojiRepository(EmojiApi& emoji, UploadApi& upload, QObject* parent)
    : QObject(parent)
    , m_emoji(emoji)
    , m_upload(upload)
{
}

QCoro::Task<QList<text::CustomEmoji>> EmojiRepository::list()
{
    const QList<QJsonObject> rows = co_await m_emoji.list();
    QList<text::CustomEmoji> out;
    out.reserve(rows.size());
    for (const QJsonObject& row : rows) {
        text::CustomEmoji emoji = text::CustomEmoji::fromJson(row);
        // A row without a source has no picture to show and is dropped, so the result may be
        // shorter than the server's list but keeps its order.
        if (!emoji.src.isEmpty()) {
            out << std::move(emoji);
        }
    }
    co_return out;
}

QCoro::Task<> EmojiRepository::remove(QList<qint64> ids)
{
    return m_emoji.del(std::move(ids));
}

QCoro::Task<> EmojiRepository::moveToFront(QList<qint64> ids)
{
    return m_emoji.move(std::move(ids));
}

QCoro::Task<QJsonObject> EmojiRepository::upload(QString localPath)
{
    return m_upload.uploadEmoji(std::move(localPath));
}

} // namespace vt
