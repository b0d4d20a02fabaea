#pragma once

#include "domain/group_call/sfu_room_diagnostics.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class NoticeBus;
class SfuRoom;

// The diagnostics sheet's four sections, put together from one snapshot.
struct GroupCallDiagnosticsLines {
    QStringList room; // room id with epoch and phase, sessions, published, speaker
    QStringList subscriptions;
    QString counters;
    QList<QPair<QString, bool>> timeline; // text, failed
};

[[nodiscard]] GroupCallDiagnosticsLines groupCallDiagnosticsLines(
    const SfuRoomDiagnostics& diagnostics, const AppI18n& i18n);

// What the group call's diagnostics sheet shows, live while the room records, and its copy.
// Lives as long as the sheet; once the room is gone it keeps the room's last state.
class GroupCallDiagnosticsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the group-call page")
    Q_PROPERTY(QStringList room READ room NOTIFY changed)
    Q_PROPERTY(QStringList subscriptions READ subscriptions NOTIFY changed)
    Q_PROPERTY(QString counters READ counters NOTIFY changed)
    // [{ text, failure }], oldest first
    Q_PROPERTY(QVariantList timeline READ timeline NOTIFY changed)
public:
    GroupCallDiagnosticsModel(
        SfuRoom& room, AppI18n& i18n, NoticeBus& notices, QObject* parent = nullptr);

    [[nodiscard]] QStringList room() const { return m_lines.room; }
    [[nodiscard]] QStringList subscriptions() const { return m_lines.subscriptions; }
    [[nodiscard]] QString counters() const { return m_lines.counters; }
    [[nodiscard]] QVariantList timeline() const;

    // The room's plain-text summary to the clipboard, then a toast.
    Q_INVOKABLE void copy();

Q_SIGNALS:
    void changed();

private:
    void refresh();

    QPointer<SfuRoom> m_room;
    AppI18n& m_i18n;
    NoticeBus& m_notices;
    GroupCallDiagnosticsLines m_lines;
    QString m_summary; // of the last snapshot
};

} // namespace vt
