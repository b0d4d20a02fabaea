/*
 * Puts media failures into words and sorts them by kind. A caught exception pointer becomes
 * readable text in callMediaErrorText, while classifyMediaFailure searches an error text for
 * tell-tale words to find the device concerned. The route names are fixed words for each way a
 * share's sound can go.
 */
#include "data/media/call_media_engine.h"

namespace vt {

QString screenShareAudioRouteName(ScreenShareAudioRoute route)
{
    switch (route) {
    case ScreenShareAudioRoute::off:
        return QStringLiteral("off");
    case ScreenShareAudioRoute::separate:
        return QStringLiteral("separate");
    case ScreenShareAudioRoute::microphone:
        return QStringLiteral("microphone");
    case ScreenShareAudioRoute::unavailable:
        return QStringLiteral("unavailable");
    }
    return QStringLiteral("off");
}

// m_what comes last because toString() reads m_message and m_cause; holding the bytes as a member
// keeps the pointer from what() valid as long as the exception lives.
CallMediaException::CallMediaException(QString message, QString cause, CallMediaFailure failure)
    : m_message(std::move(message))
    , m_cause(std::move(cause))
    , m_failure(failure)
    , m_what(toString().toUtf8())
{
}

QString CallMediaException::toString() const
{
    if (m_cause.isEmpty()) {
        return QStringLiteral("CallMediaException(%1)").arg(m_message);
    }
    return QStringLiteral("CallMediaException(%1: %2)").arg(m_message, m_cause);
}

QString callMediaErrorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const CallMediaException& e) {
        return e.toString();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

CallMediaFailure classifyMediaFailure(const QString& error, bool video)
{
    // The word lists below must stay in lower case to match: "NotFoundError" is found by
    // "notfound".
    const QString t = error.toLower();
    const auto any = [&t](std::initializer_list<const char16_t*> words) {
        for (const char16_t* w : words) {
            if (t.contains(QStringView(w))) {
                return true;
            }
        }
        return false;
    };
    if (any({ u"notfound", u"not found", u"no device", u"overconstrained" })) {
        return CallMediaFailure::device;
    }
    if (!any({ u"permission", u"notallowed", u"not allowed", u"denied", u"authoriz", u"权限" })) {
        return CallMediaFailure::unknown;
    }
    const bool camera = any({ u"video", u"camera", u"摄像头" });
    const bool microphone = any({ u"audio", u"microphone", u"麦克风" });
    if (camera && !microphone) {
        return CallMediaFailure::camera;
    }
    if (microphone && !camera) {
        return CallMediaFailure::microphone;
    }
    // Reached when both devices or neither are named: "Permission denied" gives both for a video
    // call, else microphone.
    return video ? CallMediaFailure::both : CallMediaFailure::microphone;
}

} // namespace vt
