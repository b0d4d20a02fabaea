// The speech-to-text stand-in ("/demo/stt"): answers as the outside service does, so the
// client can be pointed at it (VANTORELL_STT_URL, VANTORELL_STT_KEY) in tests and demo runs.
#include "demo_backend.h"

#include <QJsonObject>

namespace vt::test {

void installSpeechRoutes(DemoBackend& demo)
{
    // Multipart field "audio" with an audio content type and the "x-api-key" header; the
    // answer is {"text": transcript}. Not a session path of the messaging backend.
    demo.route(
        QStringLiteral("/demo/stt"),
        [&demo](const RecordedRequest& request, const DemoCaller&) {
            if (QString::fromUtf8(request.headers.value("x-api-key")) != DemoBackend::kSpeechKey) {
                return ScriptedReply::json(
                    QJsonObject { { QStringLiteral("error"), QStringLiteral("unauthorized") } },
                    401);
            }
            const RecordedRequest::Part audio = request.part(QStringLiteral("audio"));
            if (audio.data.isEmpty() || !audio.contentType.startsWith("audio/")) {
                return ScriptedReply::json(
                    QJsonObject { { QStringLiteral("error"), QStringLiteral("no audio") } }, 400);
            }
            return ScriptedReply::json(
                QJsonObject { { QStringLiteral("text"), demo.transcript() } });
        },
        false);
}

} // namespace vt::test
