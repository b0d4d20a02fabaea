#pragma once

#include "loopback_backend.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace vt::test {

// The news feeds' stand-in: twelve sample feeds written for the project under
// "/news/feeds/<key>.xml" (RSS 2.0, RSS 1.0 and Atom, with entities, CDATA, relative links,
// several date forms and pictures) and their article pages under "/news/a/<key>/<n>.html"
// (Open Graph, Twitter or content pictures, some with none). A test scripts one feed's path
// on the loopback backend to make it slow, refused or empty.
class DemoNews {
public:
    static constexpr int kItemsPerFeed = 8;
    // The titled covers under "/demo/media/news-<k>.jpg" (k from 1), one per topic.
    static constexpr int kCoverCount = 8;

    DemoNews() = default;
    void setBaseUrl(const QString& base) { m_base = base; }
    // Items are dated back from this time (the start of the backend by default).
    void setNow(const QDateTime& now) { m_now = now; }

    // The built-in feed keys, in the reader's order.
    [[nodiscard]] static QStringList keys();
    [[nodiscard]] static QString feedPath(const QString& key);
    [[nodiscard]] QString feedUrl(const QString& key) const { return m_base + feedPath(key); }
    // The page of item `n` (1-based) of a feed.
    [[nodiscard]] static QString articlePath(const QString& key, int n);
    // The file name of the picture of item `n`, in its feed and on its page (the headline and
    // its picture go together).
    [[nodiscard]] static QString coverName(const QString& key, int n);

    // The feed document or article page of a "/news/" request.
    [[nodiscard]] std::optional<ScriptedReply> answer(const RecordedRequest& request) const;
    [[nodiscard]] QByteArray feed(const QString& key) const;
    [[nodiscard]] QByteArray articlePage(const QString& key, int n) const;

private:
    QString m_base;
    QDateTime m_now = QDateTime::currentDateTimeUtc();
};

} // namespace vt::test
