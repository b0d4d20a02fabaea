/*
 * Stands in for a media engine without touching any device or network. The one piece of state is
 * m_open: open sets it, close clears it, and the offer and answer steps throw while it is false.
 * None of the engine's callbacks is ever called here, so no stream or connection is reported.
 */
#include "data/media/no_media_call_engine.h"

namespace vt {

QString NoMediaCallEngine::emptyDescription(const QString& kind)
{
    // Offer and answer share this text: only session lines, no media section.
    Q_UNUSED(kind)
    return QStringLiteral("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n");
}

QCoro::Task<> NoMediaCallEngine::open(bool)
{
    m_open = true;
    co_return;
}

QCoro::Task<QString> NoMediaCallEngine::createOffer(bool)
{
    if (!m_open) {
        throw CallMediaException(QStringLiteral("PeerConnection 还没建立"));
    }
    co_return emptyDescription(QStringLiteral("offer"));
}

QCoro::Task<QString> NoMediaCallEngine::acceptOffer(QString, bool)
{
    if (!m_open) {
        throw CallMediaException(QStringLiteral("PeerConnection 还没建立"));
    }
    co_return emptyDescription(QStringLiteral("answer"));
}

QCoro::Task<> NoMediaCallEngine::applyAnswer(QString)
{
    if (!m_open) {
        throw CallMediaException(QStringLiteral("PeerConnection 还没建立"));
    }
    co_return;
}

QCoro::Task<> NoMediaCallEngine::addIceCandidate(QJsonObject)
{
    co_return;
}

QCoro::Task<> NoMediaCallEngine::toggleCamera()
{
    // The co_return after the throw makes this a coroutine, so the exception is kept in the task
    // and reaches the caller at co_await instead of at the call itself.
    throw CallMediaException(QStringLiteral("没有可切换的摄像头"));
    co_return;
}

QCoro::Task<> NoMediaCallEngine::setSpeakerEnabled(bool)
{
    co_return;
}

QCoro::Task<bool> NoMediaCallEngine::requestScreenSharePermission()
{
    co_return false;
}

QCoro::Task<ScreenShareAudioRoute> NoMediaCallEngine::startScreenShare(QString, bool)
{
    throw CallMediaException(QStringLiteral("PeerConnection 还没建立"));
    co_return ScreenShareAudioRoute::off;
}

QCoro::Task<> NoMediaCallEngine::stopScreenShare()
{
    co_return;
}

QCoro::Task<CallMediaSample> NoMediaCallEngine::sampleStats()
{
    co_return CallMediaSample {};
}

QCoro::Task<> NoMediaCallEngine::close()
{
    m_open = false;
    co_return;
}

} // namespace vt
