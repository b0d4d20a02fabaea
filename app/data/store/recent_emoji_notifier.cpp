/*
 * Keeps a short list in memory, most recent first, and mirrors it to one preference key as a JSON
 * array. use() and clearAll() build the whole new list and pass it to publishAndWrite(), which
 * swaps it in, emits changed() and returns the task of the write.
 */
#include "data/store/recent_emoji_notifier.h"

#include "core/store/credential_store.h"
#include "core/util/json.h"
#include "data/store/finished_task.h"

namespace vt {

namespace {

const QString kRecentEmojiKey = QStringLiteral("recentEmojiChars");

} // namespace

RecentEmojiNotifier::RecentEmojiNotifier(CredentialStore& prefs, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
{
    const QString text = m_prefs.getString(kRecentEmojiKey).value_or(QString());
    if (const auto stored = json::decodeArray(text.toUtf8())) {
        for (const QJsonValue& item : *stored) {
            const QString emoji = json::asText(item);
            if (!emoji.isEmpty()) {
                m_emoji.append(emoji);
            }
            if (m_emoji.size() == kMax) {
                break;
            }
        }
    }
}

QCoro::Task<bool> RecentEmojiNotifier::use(const QString& emoji)
{
    if (emoji.isEmpty()) {
        return finishedTask(true);
    }
    // Starting with the emoji and copying the others moves a known one: a, b, c with c used gives
    // c, a, b. A new one on a full list makes 25, and the resize cuts the last, the one used
    // longest ago.
    QStringList list { emoji };
    for (const QString& e : std::as_const(m_emoji)) {
        if (e != emoji) {
            list.append(e);
        }
    }
    if (list.size() > kMax) {
        list.resize(kMax);
    }
    return publishAndWrite(std::move(list));
}

QCoro::Task<bool> RecentEmojiNotifier::clearAll()
{
    if (m_emoji.isEmpty()) {
        return finishedTask(true);
    }
    return publishAndWrite({});
}

QCoro::Task<bool> RecentEmojiNotifier::publishAndWrite(QStringList emoji)
{
    m_emoji = std::move(emoji);
    Q_EMIT changed();
    return m_prefs.setString(
        kRecentEmojiKey, QString::fromUtf8(json::encode(QJsonArray::fromStringList(m_emoji))));
}

} // namespace vt
