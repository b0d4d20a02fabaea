#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <exception>
#include <optional>

class QNetworkAccessManager;

namespace vt {

class Clock;

// A transcription that failed: the reason, and the HTTP status and body (cut to 300
// characters) when there was a reply.
class SpeechToTextException : public std::exception {
public:
    explicit SpeechToTextException(QString reason, std::optional<int> status = std::nullopt,
        std::optional<QString> body = std::nullopt);

    [[nodiscard]] const QString& reason() const { return m_reason; }
    [[nodiscard]] const std::optional<int>& status() const { return m_status; }
    [[nodiscard]] const std::optional<QString>& body() const { return m_body; }
    // "SpeechToTextException: <reason>" and " (HTTP <status>)" when known.
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_reason;
    std::optional<int> m_status;
    std::optional<QString> m_body;
    QByteArray m_what;
};

// The client of the speech-to-text service: another party than the messaging backend, with
// its own HTTP client, address and key (settings VANTORELL_STT_URL and VANTORELL_STT_KEY;
// none is built in). Without both, every transcription fails as not configured.
class SpeechToTextService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kConnectLimitMs = 10'000;
    static constexpr qint64 kTransferLimitMs = 30'000;

    SpeechToTextService(
        QString serviceUrl, QString apiKey, Clock& clock, QObject* parent = nullptr);

    [[nodiscard]] bool isConfigured() const;

    // The transcript of a local audio file, trimmed (possibly empty). Fails with
    // SpeechToTextException.
    QCoro::Task<QString> transcribe(QString path);

    // "audio/wav", "audio/mpeg", "audio/aac", "audio/amr", else "audio/mp4" (by the path's
    // last four characters, any letter case).
    [[nodiscard]] static QString contentTypeFor(const QString& path);
    // The path after its last "/" or "\".
    [[nodiscard]] static QString fileNameOf(const QString& path);
    // First 300 characters and "…" when longer.
    [[nodiscard]] static QString truncated(const QString& text);

private:
    QString m_url;
    QString m_key;
    Clock& m_clock;
    QNetworkAccessManager* m_network;
};

} // namespace vt
