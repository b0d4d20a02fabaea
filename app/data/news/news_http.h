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
// https, with fixed headers, 12 seconds to connect, 12 seconds without bytes while
// receiving and a deadline for the whole exchange. Any reply with a status is an answer,
// whatever the status; bodies are capped and decoded as the WHATWG Encoding Standard reads
// their labels.
class NewsHttp : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kTimeoutMs = 12'000;
    // However steadily a server trickles, a fetch ends by then.
    static constexpr qint64 kDeadlineMs = 60'000;
    // A feed or page is never larger than this; the rest is not read.
    static constexpr qint64 kMaxBody = 2 * 1024 * 1024;

    NewsHttp(QNetworkAccessManager& manager, Clock& clock, QObject* parent = nullptr);
    ~NewsHttp() override;

    struct Answer {
        int status = 0;
        QString text;
        // Where the body came from, after redirects: relative links start from it.
        QString url;
    };
    // Throws NewsHttpError: "badUrl", "connectionTimeout", "receiveTimeout", "totalTimeout"
    // (the deadline passed), "connectionError", "badCertificate" or "unknown".
    QCoro::Task<Answer> get(QString url);

    // The bytes as text: a byte-order mark, else UTF-16 by the pattern of its first
    // characters, else the label of `contentType`, of an XML declaration or of an HTML meta
    // tag by the WHATWG table (GB2312 and GBK read as GB18030; UTF-8 bytes under a label
    // they break read as UTF-8), else UTF-8, or GB18030 for bytes that clearly are that.
    [[nodiscard]] static QString decode(const QByteArray& body, const QByteArray& contentType);

private:
    QPointer<QNetworkAccessManager> m_manager;
    Clock& m_clock;
};

} // namespace vt
