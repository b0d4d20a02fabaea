#include "data/tunora/tunora_download.h"

#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/private_files.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <QCoroNetworkReply>
#include <QCoroSignal>

#include <algorithm>
#include <optional>

namespace vt {

void TunoraCancel::cancel(const QString& reason)
{
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    m_reason = reason;
    Q_EMIT cancelled();
}

QString tunoraMusicFolder(const QString& documents)
{
    return documents + QStringLiteral("/tunora");
}

bool isTunoraWebAddress(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

void requireTunoraDownloadable(const TunoraSong& song)
{
    if (song.songId <= 0) {
        throw TunoraDownloadError(QStringLiteral("歌曲编号无效：%1").arg(song.songId));
    }
    if (!isTunoraWebAddress(song.audioLink)) {
        throw TunoraDownloadError(QStringLiteral("不支持的地址：%1").arg(song.audioLink));
    }
}

namespace {

// What one round saw of its answer.
struct Round {
    bool decided = false;
    bool accepted = false; // the body goes into the partial file
    bool restart = false; // a resumed request answered without the range: start again
    bool tooBig = false;
    QString fileError;
    QFile file;
};

std::optional<qint64> positiveNumber(const QByteArray& text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value > 0 ? std::optional<qint64>(value) : std::nullopt;
}

// Where a Content-Range ("bytes <from>-<to>/<total>") starts; none when it names no start.
std::optional<qint64> rangeStart(const QByteArray& header)
{
    const QByteArray text = header.trimmed();
    if (!text.toLower().startsWith("bytes ")) {
        return std::nullopt;
    }
    const QByteArray range = text.mid(6).trimmed();
    const qsizetype dash = range.indexOf('-');
    bool ok = false;
    const qint64 from = dash > 0 ? range.left(dash).toLongLong(&ok) : -1;
    return ok && from >= 0 ? std::optional<qint64>(from) : std::nullopt;
}

int statusOf(QNetworkReply* reply)
{
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

} // namespace

QCoro::Task<QString> downloadTunoraSong(TunoraDownloadPlace place, TunoraSong song,
    TunoraCancelToken outer, std::function<void(double)> onProgress)
{
    requireTunoraDownloadable(song);
    // The user's songs are the user's alone: the music folder and every file in it owner-only.
    if (!files::makePrivateFolder(place.folder)) {
        throw TunoraDownloadError(QStringLiteral("建不了下载目录：%1").arg(place.folder));
    }
    const QString target
        = place.folder + u'/' + QString::number(song.songId) + QStringLiteral(".mp3");
    const QString part = target + QStringLiteral(".part");
    files::tightenFile(part); // left by an earlier build, resumed below
    QNetworkAccessManager* manager = &place.manager;
    Clock* clock = &place.clock;
    const QUrl url(song.audioLink.trimmed());

    std::optional<qint64> total;
    std::optional<QString> lastError;
    for (int i = 1; i <= kTunoraRounds; ++i) {
        if (outer && outer->isCancelled()) {
            throw TunoraDownloadError(outer->reason());
        }
        const qint64 have = QFile::exists(part) ? QFile(part).size() : 0;
        const bool resumed = have > 0;

        QObject scope; // every connection of this round ends with it
        TunoraCancel roundToken;
        if (outer) {
            QObject::connect(outer.get(), &TunoraCancel::cancelled, &scope,
                [&roundToken, outer]() { roundToken.cancel(outer->reason()); });
        }
        std::unique_ptr<ClockTimer> watchdog = clock->createTimer();
        watchdog->setSingleShot(true);
        QObject::connect(watchdog.get(), &ClockTimer::timeout, &scope,
            [&roundToken]() { roundToken.cancel(QStringLiteral("下载卡住")); });
        watchdog->start(kTunoraStallMs);

        QNetworkRequest request(url);
        if (resumed) {
            request.setRawHeader("Range", "bytes=" + QByteArray::number(have) + '-');
        }
        QPointer<QNetworkReply> reply = manager->get(request);
        Round round;
        round.file.setFileName(part);
        QNetworkReply* r = reply.data();

        const auto decide = [&round, r, resumed, have]() {
            if (round.decided
                || !r->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
                return;
            }
            round.decided = true;
            const int status = statusOf(r);
            if (resumed) {
                // A 206 that does not go on from the partial file's end would splice two
                // pieces together: it counts as a server that ignores the range.
                round.accepted = status == 206 && rangeStart(r->rawHeader("content-range")) == have;
                // A server that ignores the range (or finds nothing past the partial file, as
                // after a run killed just before the rename) is asked again from the start.
                round.restart
                    = !round.accepted && ((status >= 200 && status < 300) || status == 416);
            } else {
                round.accepted = status == 200;
            }
            if (round.restart) {
                r->abort();
            }
        };
        QObject::connect(r, &QNetworkReply::metaDataChanged, &scope, decide);
        QObject::connect(r, &QNetworkReply::readyRead, &scope, [&round, r, have, decide]() {
            decide();
            const QByteArray data = r->readAll();
            if (!round.accepted || data.isEmpty()) {
                return;
            }
            if (!round.file.isOpen()) {
                const QIODevice::OpenMode mode = have > 0
                    ? QIODevice::WriteOnly | QIODevice::Append
                    : QIODevice::WriteOnly | QIODevice::Truncate;
                if (!round.file.open(mode, files::kPrivateFile)) {
                    round.fileError = round.file.errorString();
                    r->abort();
                    return;
                }
            }
            if (round.file.size() + data.size() > kTunoraMaxSongBytes) {
                round.tooBig = true;
                r->abort();
                return;
            }
            if (round.file.write(data) != data.size()) {
                round.fileError = round.file.errorString();
                r->abort();
            }
        });
        QObject::connect(r, &QNetworkReply::downloadProgress, &scope,
            [&round, &total, &onProgress, &watchdog, have](qint64 received, qint64 answerTotal) {
                watchdog->start(kTunoraStallMs);
                std::optional<qint64> expected = total;
                if (!expected && answerTotal >= 1) {
                    expected = answerTotal + have;
                }
                if (expected && *expected > 0 && round.accepted && onProgress) {
                    onProgress(std::clamp(double(received + have) / double(*expected), 0.0, 1.0));
                }
            });
        QObject::connect(&roundToken, &TunoraCancel::cancelled, &scope, [reply]() {
            if (reply) {
                reply->abort();
            }
        });
        if (!r->isFinished()) {
            co_await qCoro(r, &QNetworkReply::finished);
        }
        watchdog->stop();
        decide();
        if (round.accepted && !round.tooBig && round.fileError.isEmpty()) {
            const QByteArray rest = r->readAll();
            if (!rest.isEmpty() && round.file.isOpen() && round.file.write(rest) != rest.size()) {
                round.fileError = round.file.errorString();
            }
        }
        round.file.close();
        const int status = statusOf(r);
        const QNetworkReply::NetworkError netError = r->error();
        const QString netText = r->errorString();
        const QByteArray contentRange = r->rawHeader("content-range");
        const QByteArray contentLength = r->rawHeader("content-length");
        r->disconnect(&scope);
        r->deleteLater();

        if (round.tooBig) {
            QFile::remove(part);
            throw TunoraDownloadError(QStringLiteral("文件超过大小上限"));
        }
        if (round.restart) {
            log::line(QStringLiteral("[Tunora] 服务端不认断点续传（HTTP %1），这一份丢掉重下")
                          .arg(status));
            QFile::remove(part);
            continue;
        }
        std::optional<QString> failure;
        if (roundToken.isCancelled()) {
            failure = roundToken.reason();
        } else if (!round.fileError.isEmpty()) {
            failure = round.fileError;
        } else if (netError != QNetworkReply::NoError) {
            failure = netText;
        } else if (!round.accepted) {
            failure = QStringLiteral("HTTP %1").arg(status);
        }
        if (!failure) {
            const std::optional<qint64> declared = resumed
                ? positiveNumber(contentRange.mid(contentRange.lastIndexOf('/') + 1))
                : positiveNumber(contentLength);
            if (declared) {
                total = declared;
            }
            const qint64 length = QFile::exists(part) ? QFile(part).size() : 0;
            if (length == 0) {
                failure = QStringLiteral("回答里没有内容");
            } else if (total && length > *total) {
                // More than the server declared is not that song: the next round starts over.
                QFile::remove(part);
                failure = QStringLiteral("下到的比声明的长（%1/%2 字节）").arg(length).arg(*total);
            } else if (total && length < *total) {
                log::line(QStringLiteral("[Tunora] 只下到 %1/%2 字节，接着下（第 %3 轮）")
                              .arg(length)
                              .arg(*total)
                              .arg(i));
            } else {
                QFile::remove(target);
                if (!QFile::rename(part, target)) {
                    failure = QStringLiteral("改名失败：%1").arg(target);
                } else {
                    co_return target;
                }
            }
        }
        if (failure) {
            lastError = failure;
            if (outer && outer->isCancelled()) {
                throw TunoraDownloadError(*failure);
            }
            log::line(QStringLiteral("[Tunora] 下载中断（第 %1 轮）：").arg(i) + *failure);
        }
        if (i <= kTunoraRounds - 1) {
            co_await clock->sleep(qint64(i) * 300);
        }
    }
    throw TunoraDownloadError(lastError.value_or(QStringLiteral("下载未完成（连接反复中断）")));
}

} // namespace vt
