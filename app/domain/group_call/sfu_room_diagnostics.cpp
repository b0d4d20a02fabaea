/*
 * Renders the room's diagnostic values as Chinese text, one per line, followed by the entries of
 * the trace.
 */
#include "domain/group_call/sfu_room_diagnostics.h"

#include "domain/group_call/sfu_trace.h"

namespace vt {

QString SfuRoomDiagnostics::summary() const
{
    // Separate placeholders tell an empty list (none) from a session that has no value (not
    // created).
    const QString none = QStringLiteral("（无）");
    const QString missing = QStringLiteral("（未建）");
    const QString sep = QStringLiteral("、");
    QString text;
    const auto line = [&text](const QString& l) { text += l + QLatin1Char('\n'); };
    line(QStringLiteral("群通话诊断"));
    line(QStringLiteral("房间：") + roomId + QStringLiteral("（epoch ") + QString::number(epoch)
        + QStringLiteral("，阶段 ") + sfuRoomPhaseName(phase) + QStringLiteral("）"));
    line(QStringLiteral("发布会话：") + publishSession.value_or(missing));
    line(QStringLiteral("接收会话：") + receiveSession.value_or(missing));
    line(QStringLiteral("我发布：") + (published.isEmpty() ? none : published.join(sep)));
    line(QStringLiteral("订阅：") + (subscriptions.isEmpty() ? none : subscriptions.join(sep)));
    line(QStringLiteral("说话人：") + activeSpeaker.value_or(QStringLiteral("（没人说话）")));
    // Without a trace the counters line is left out, while the timeline heading below is still
    // written with nothing under it.
    if (trace) {
        line(trace->counters());
    }
    line(QStringLiteral("时间线："));
    if (trace) {
        for (const auto& entry : trace->entries()) {
            line(QStringLiteral("  ") + entry.toString());
        }
    }
    return text;
}

} // namespace vt
