/*
 * Fetches one song's audio into a partial file over several rounds and renames it once its length
 * fits. Each round gets a new ResumableDownload that continues from what is on disk, with a stall
 * timer and the caller's cancel token both ending it through round.cancel. The declared length and
 * the last error outlive the rounds: the first decides whether the file is complete, the second is
 * what the caller sees if no round succeeds.
 */
#include "data/tunora/tunora_download.h"

#include "core/net/resumable_download.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/private_files.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace vt {

void TunoraCancel::cancel(const QString& reason)
{
    if (m_cancelled) {
        return;
    }
    // Flag and reason are set before the signal, because the download's listener reads the reason
    // while the signal is being delivered. Later calls change nothing.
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
    // The id names the file on disk, so it has to be a real one.
    if (song.songId <= 0) {
        throw TunoraDownloadError(QStringLiteral("歌曲编号无效：%1").arg(song.songId));
    }
    if (!isTunoraWebAddress(song.audioLink)) {
        throw TunoraDownloadError(QStringLiteral("不支持的地址：%1").arg(song.audioLink));
    }
}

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
    // The manager can disappear during any wait, so it is watched and checked at the start of each
    // round. The clock is not watched and must outlive the download.
    QPointer<QNetworkAccessManager> manager(&place.manager);
    Clock* clock = &place.clock;
    const QUrl url(song.audioLink.trimmed());

    // Whole length as declared by an answer, kept so that later rounds are measured against it.
    std::optional<qint64> total;
    std::optional<QString> lastError;
    for (int i = 1; i <= kTunoraRounds; ++i) {
        // Catches a cancel made during the wait between rounds, when no round is connected to the
        // token.
        if (outer && outer->isCancelled()) {
            throw TunoraDownloadError(outer->reason());
        }
        if (!manager) {
            throw TunoraDownloadError(QStringLiteral("网络不可用"));
        }
        ResumableDownload::Request request;
        request.url = url;
        request.partPath = part;
        request.resume = true;
        request.maxBytes = kTunoraMaxSongBytes;
        request.permissions = files::kPrivateFile;
        ResumableDownload round(manager, request);

        // Declared after round and so destroyed before it, which cuts the connections whose
        // handlers refer to round.
        QObject scope; // every connection of this round ends with it
        if (outer) {
            QObject::connect(outer.get(), &TunoraCancel::cancelled, &scope,
                [&round, outer]() { round.cancel(outer->reason()); });
        }
        std::unique_ptr<ClockTimer> watchdog = clock->createTimer();
        watchdog->setSingleShot(true);
        QObject::connect(watchdog.get(), &ClockTimer::timeout, &scope,
            [&round]() { round.cancel(QStringLiteral("下载卡住")); });
        watchdog->start(kTunoraStallMs);
        // Size before this round writes anything; progress adds the new bytes to it. With 3 MB on
        // disk, 1 MB received and an answer of 5 MB, the expected length is 8 MB and progress is
        // 0.5.
        const qint64 have = QFile::exists(part) ? QFile(part).size() : 0;
        QObject::connect(&round, &ResumableDownload::progressed, &scope,
            [&total, &onProgress, &watchdog, have](qint64 received, qint64 answerTotal, bool kept) {
                // Bytes that are not kept also restart the stall timer, though they are not
                // reported as progress.
                watchdog->start(kTunoraStallMs);
                std::optional<qint64> expected = total;
                if (!expected && answerTotal >= 1) {
                    expected = answerTotal + have;
                }
                if (expected && *expected > 0 && kept && onProgress) {
                    onProgress(std::clamp(double(received + have) / double(*expected), 0.0, 1.0));
                }
            });
        QCoro::Task<ResumableDownload::Result> running = round.run();
        const ResumableDownload::Result answer = co_await std::move(running);
        watchdog->stop();

        // Ends the whole download, and removes the partial file so that a later call does not
        // resume it.
        if (answer.tooBig) {
            QFile::remove(part);
            throw TunoraDownloadError(QStringLiteral("文件超过大小上限"));
        }
        // With the partial file gone the next round starts from zero. This uses up one of the
        // rounds, skips the wait and leaves lastError as it was.
        if (answer.restart) {
            log::line(QStringLiteral("[Tunora] 服务端不认断点续传（HTTP %1），这一份丢掉重下")
                          .arg(answer.status));
            QFile::remove(part);
            continue;
        }
        std::optional<QString> failure;
        if (answer.cancelled) {
            failure = answer.cancelled;
        } else if (!answer.finished) {
            // The engine's network went with the reply: no later round can go out either.
            throw TunoraDownloadError(QStringLiteral("网络不可用"));
        } else if (!answer.fileError.isEmpty()) {
            failure = answer.fileError;
        } else if (answer.error != QNetworkReply::NoError) {
            failure = answer.errorText;
        } else if (!answer.accepted) {
            failure = QStringLiteral("HTTP %1").arg(answer.status);
        }
        if (!failure) {
            if (answer.declaredTotal) {
                total = answer.declaredTotal;
            }
            // Judged against the declared length: of 8000 bytes, 5000 is no failure and the next
            // round continues from there. When no length was ever declared, any non-empty file
            // counts as complete.
            const qint64 length = answer.size;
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
                // QFile::rename does not overwrite, so an earlier copy has to go first.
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
            // A stall and a cancel from outside both arrive as a cancelled round; the token tells
            // them apart, and only a stall gets another try.
            if (outer && outer->isCancelled()) {
                throw TunoraDownloadError(*failure);
            }
            log::line(QStringLiteral("[Tunora] 下载中断（第 %1 轮）：").arg(i) + *failure);
        }
        if (i <= kTunoraRounds - 1) {
            co_await clock->sleep(qint64(i) * 300);
        }
    }
    // The general message is used when no round recorded a failure, for example when each one
    // merely came up short. A partial file still on disk stays there for a later call to resume.
    throw TunoraDownloadError(lastError.value_or(QStringLiteral("下载未完成（连接反复中断）")));
}

} // namespace vt
