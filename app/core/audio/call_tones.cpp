#include "core/audio/call_tones.h"

#include "core/audio/audio_settings.h"
#include "core/audio/media_playback.h"
#include "core/media/media_downloader.h"
#include "core/util/log.h"
#include "core/util/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace vt {

namespace {

// The player reads local files: the packaged tone is copied out once.
QString ringToneFile()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    (void)files::makeFolders(dir);
    const QString path = dir + QStringLiteral("/calling.mp3");
    QFile packaged(QStringLiteral(":/assets/audio/calling.mp3"));
    if (QFile::exists(path) && QFileInfo(path).size() == packaged.size()) {
        return path;
    }
    QFile::remove(path);
    if (!packaged.copy(path)) {
        throw std::runtime_error("铃声文件写不出来");
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return path;
}

} // namespace

AssetCallTones::AssetCallTones(QString hangupUrl, MediaDownloader& downloader, QObject* parent)
    : CallTones(parent)
    , m_hangupUrl(std::move(hangupUrl))
    , m_downloader(downloader)
{
}

AssetCallTones::~AssetCallTones()
{
    release();
}

QCoro::Task<> AssetCallTones::startRing()
{
    if (m_ringing) {
        co_return;
    }
    m_ringing = true;
    try {
        if (!m_ring) {
            m_ring = new MediaPlayback(true, audio::silentPlayback(), this);
            m_ring->setSource(ringToneFile());
            // Looped: the end starts it again while the ring lasts.
            connect(m_ring, &MediaPlayback::statusChanged, this, [this]() {
                if (m_ringing && m_ring->status() == MediaPlayback::Status::Ended) {
                    m_ring->setPosition(0);
                    m_ring->play();
                }
            });
        }
        m_ring->play();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 铃声播放失败：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AssetCallTones::stopRing()
{
    if (!m_ringing && !m_ring) {
        co_return;
    }
    m_ringing = false;
    try {
        if (m_ring) {
            m_ring->stop();
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 停铃失败：") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<> AssetCallTones::playHangup()
{
    QPointer<AssetCallTones> self(this);
    try {
        const QString local
            = co_await m_downloader.fetch(m_hangupUrl, QStringLiteral("guaduan.mp3"));
        if (!self) {
            co_return;
        }
        if (!m_hangup) {
            m_hangup = new MediaPlayback(true, audio::silentPlayback(), this);
        }
        m_hangup->setSource(local);
        m_hangup->play();
    } catch (const std::exception& e) {
        if (self) {
            log::line(QStringLiteral("[通话] 挂断音播放失败：") + QString::fromUtf8(e.what()));
        }
    }
}

QCoro::Task<> AssetCallTones::dispose()
{
    release();
    co_return;
}

void AssetCallTones::release()
{
    m_ringing = false;
    try {
        for (MediaPlayback* player : { m_ring, m_hangup }) {
            if (player) {
                player->disconnect(this);
                player->stop();
                delete player;
            }
        }
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[通话] 释放播放器失败：") + QString::fromUtf8(e.what()));
    }
    m_ring = nullptr;
    m_hangup = nullptr;
}

} // namespace vt
