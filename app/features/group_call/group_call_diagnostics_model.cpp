/*
 * Turns a snapshot of the group call's room into translated text for a diagnostics sheet and keeps
 * that text current. Changes in the room's trace, its view or the language all lead to the same
 * refresh, which rebuilds the lines and the summary from one snapshot and then signals QML.
 * Copying reads the room again while it exists and otherwise falls back on the summary stored
 * last.
 */
#include "features/group_call/group_call_diagnostics_model.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "domain/group_call/sfu_room.h"
#include "domain/group_call/sfu_trace.h"

#include <QClipboard>
#include <QGuiApplication>

namespace vt {

GroupCallDiagnosticsLines groupCallDiagnosticsLines(
    const SfuRoomDiagnostics& d, const AppI18n& i18n)
{
    const QString none = i18n.t(QStringLiteral("call.diagNone"));
    const QString colon = QStringLiteral("：");
    GroupCallDiagnosticsLines lines;
    lines.room << i18n.t(QStringLiteral("group.diagRoomId")) + colon + d.roomId
            + QStringLiteral("（epoch ") + QString::number(d.epoch) + QStringLiteral("，")
            + sfuRoomPhaseName(d.phase) + QStringLiteral("）");
    // A session that is absent reads as the translated "none", so both places around the bar are
    // filled.
    lines.room << i18n.t(QStringLiteral("group.diagSessions")) + colon
            + d.publishSession.value_or(none) + QStringLiteral(" ｜ ")
            + d.receiveSession.value_or(none);
    lines.room << i18n.t(QStringLiteral("group.diagPublished")) + colon
            + (d.published.isEmpty() ? none : d.published.join(QStringLiteral("、")));
    lines.room << i18n.t(QStringLiteral("group.diagSpeaker")) + colon
            + d.activeSpeaker.value_or(none);
    lines.subscriptions = d.subscriptions.isEmpty() ? QStringList { none } : d.subscriptions;
    if (d.trace) {
        lines.counters = d.trace->counters();
        for (const SfuTraceEntry& entry : d.trace->entries()) {
            lines.timeline.append({ entry.toString(), entry.failure });
        }
    }
    // Covers a room without a trace as well as a trace with no entries; the false flag keeps the
    // placeholder from counting as a failure.
    if (lines.timeline.isEmpty()) {
        lines.timeline.append({ i18n.t(QStringLiteral("call.diagEmpty")), false });
    }
    return lines;
}

GroupCallDiagnosticsModel::GroupCallDiagnosticsModel(
    SfuRoom& room, AppI18n& i18n, NoticeBus& notices, QObject* parent)
    : QObject(parent)
    , m_room(&room)
    , m_i18n(i18n)
    , m_notices(notices)
{
    connect(&room.trace(), &SfuTrace::changed, this, &GroupCallDiagnosticsModel::refresh);
    connect(&room, &SfuRoom::viewChanged, this, &GroupCallDiagnosticsModel::refresh);
    connect(&i18n, &AppI18n::changed, this, &GroupCallDiagnosticsModel::refresh);
    // Fills the lines at once, since the signals above only report later changes.
    refresh();
}

QVariantList GroupCallDiagnosticsModel::timeline() const
{
    QVariantList out;
    // QML reads values by key, so each text and failure pair becomes a map.
    for (const auto& [text, failure] : m_lines.timeline) {
        out << QVariantMap { { QStringLiteral("text"), text },
            { QStringLiteral("failure"), failure } };
    }
    return out;
}

void GroupCallDiagnosticsModel::refresh()
{
    if (!m_room) {
        return; // the call ended: the last state stays
    }
    const SfuRoomDiagnostics snapshot = m_room->diagnostics();
    m_lines = groupCallDiagnosticsLines(snapshot, m_i18n);
    m_summary = snapshot.summary();
    Q_EMIT changed();
}

void GroupCallDiagnosticsModel::copy()
{
    // Takes a fresh summary without emitting changed, because no property exposes it.
    if (m_room) {
        m_summary = m_room->diagnostics().summary();
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(m_summary);
    // Only a write that took is announced.
    if (clipboard->text() != m_summary) {
        return;
    }
    m_notices.toast(m_i18n.t(QStringLiteral("call.diagCopied")));
}

} // namespace vt
