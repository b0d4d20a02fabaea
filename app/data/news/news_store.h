#pragma once

#include "data/model/news_article.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace vt {

class CredentialStore;

// What the news reader keeps between runs, in the preference store as JSON text: the last
// list ("newsCache"), the read ids ("newsReadIds", oldest first) and the looked-up covers
// ("newsCovers", in the order they were added). Unreadable entries read as empty. Every
// read-modify-write changes the store's memory before it waits, so overlapping writers never
// lose each other's entries.
class NewsStore {
public:
    static inline const QString kCache = QStringLiteral("newsCache");
    static inline const QString kReadIds = QStringLiteral("newsReadIds");
    static inline const QString kCovers = QStringLiteral("newsCovers");
    static constexpr int kReadIdLimit = 300;
    static constexpr int kCoverLimit = 200;

    // Throws std::logic_error when the preference store is not open yet.
    explicit NewsStore(CredentialStore& prefs);

    // The cached articles in stored order (those that do not read back are dropped).
    [[nodiscard]] QList<NewsArticle> cachedArticles() const;
    // "fetchedAt" when it is an integer, else 0.
    [[nodiscard]] qint64 cachedAt() const;
    QCoro::Task<> saveCache(qint64 fetchedAtMs, QList<NewsArticle> articles);

    [[nodiscard]] QStringList readIds() const;
    // True when the id was new; the last 300 are kept.
    QCoro::Task<bool> markRead(QString id);

    // (id, address) in the order they were added; an empty address: nothing was found.
    [[nodiscard]] QList<QPair<QString, QString>> covers() const;
    // Sets the id's entry (a new id goes last), keeping the last 200.
    QCoro::Task<> saveCover(QString id, QString address);

private:
    CredentialStore& m_prefs;
};

} // namespace vt
