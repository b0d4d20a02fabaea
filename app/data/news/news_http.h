#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <stdexcept>

class QNetworkAccessManager;

namespace vt {

class Clock;

// A failure of the exchange itself (no HTTP status came back), named by its kind.
class NewsHttpError : public std::runtime_error {
public:
    explicit NewsHttpError(QString kind)
        : std::runtime_error(kind.toStdString())
        , m_kind(std::move(kind))
    {
    }
    [[nodiscard]] const QString& kind() const { return m_kind; }

private:
    QString m_kind;
};

// The news reader's own HTTP client for feeds and article pages: GET only, over http or
// https, with fixed headers, 12 seconds to connect and 12 seconds without bytes while
// receiving. Any reply with a status is an answer, whatever the status; bodies are capped
// and decoded by their declared character set (UTF-8 when none is declared or known).
class NewsHttp : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 12'000;
    // A feed or page is never larger than this; the rest is not read.
    static constexpr qint64 kMaxBody = 2 * 1024 * 1024;

    NewsHttp(QNetworkAccessManager& manager, Clock& clock, QObject* parent = nullptr);
    ~NewsHttp() override;

    struct Answer {
        int status = 0;
        QString text;
    };
    // Throws NewsHttpError: "badUrl", "connectionTimeout", "receiveTimeout",
    // "connectionError", "badCertificate" or "unknown".
    QCoro::Task<Answer> get(QString url);

    // The bytes as text: the charset of `contentType`, else of an XML declaration or an HTML
    // meta tag, else UTF-8.
    [[nodiscard]] static QString decode(const QByteArray& body, const QByteArray& contentType);

private:
    QPointer<QNetworkAccessManager> m_manager;
    Clock& m_clock;
};

} // namespace vt
