#pragma once

#include "data/model/tunora_models.h"

#include <QHash>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace vt {

class Clock;
class CredentialStore;

// What the music feature keeps between runs, in the preference store: the anonymous id, the
// service session, the page cache, the search history and the download catalogue. The
// session token is a protected key, so it lives only in the OS credential vault (in memory
// when there is none). Reads come from the store's memory, so each write is seen at once by
// the next read, awaited or not.
class TunoraStore {
public:
    static inline const QString kAnonymousId = QStringLiteral("tunora.anonymousId");
    static inline const QString kToken = QStringLiteral("tunora.token");
    static inline const QString kMemberId = QStringLiteral("tunora.memberId");
    static inline const QString kCache = QStringLiteral("tunora.cache");
    static inline const QString kSearchHistory = QStringLiteral("tunora.searchHistory");
    static inline const QString kDownloads = QStringLiteral("tunora.downloads");
    static constexpr int kHistoryLimit = 20;

    // Throws std::logic_error when the preference store is not open yet: nothing of the
    // music feature may be built before start-up has opened it.
    TunoraStore(CredentialStore& prefs, Clock& clock);

    [[nodiscard]] static QString notReadyMessage();

    // The installation's anonymous id, made on first use ("vantorell-<ms hex>-<8 hex>").
    [[nodiscard]] QString anonymousId();

    // Writes the token, then the member id, each awaited.
    QCoro::Task<> saveSession(qint64 memberId, QString token);
    [[nodiscard]] std::optional<QString> token() const;
    [[nodiscard]] bool hasSession() const;

    // Newest first, at most 20, no empty texts.
    [[nodiscard]] QStringList searchHistory() const;
    void addSearchHistory(const QString& keyword);
    void removeSearchHistory(const QString& keyword);
    void clearSearchHistory();

    [[nodiscard]] QHash<qint64, TunoraDownload> downloads() const;
    QCoro::Task<> saveDownloads(QHash<qint64, TunoraDownload> entries);

    // The cached value, null when absent. Cached values never expire.
    [[nodiscard]] QJsonValue cacheRead(const QString& key) const;
    QCoro::Task<> cacheWrite(QString key, QJsonValue value);

private:
    [[nodiscard]] QJsonObject cacheRoot() const;
    [[nodiscard]] QString text(const QString& key) const;

    CredentialStore& m_prefs;
    Clock& m_clock;
};

} // namespace vt
