#pragma once

#include "features/call/call_diagnostics_view.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQuickItem;

namespace vt {

class AppI18n;
class Clock;
class Dialogs;
class MediaSaver;
class NoticeBus;
class OneToOneCallController;

// What the diagnostics sheet shows, rebuilt from each new snapshot of the call's diagnostics,
// and its copy and export. Lives as long as the sheet.
class CallDiagnosticsSheetModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the call page")
    Q_PROPERTY(bool recorded READ recorded NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed)
    Q_PROPERTY(QString verdict READ verdict NOTIFY changed)
    // "connected", "relayed" or "neutral"
    Q_PROPERTY(QString tone READ tone NOTIFY changed)
    Q_PROPERTY(QString candidates READ candidates NOTIFY changed)
    Q_PROPERTY(QStringList connection READ connection NOTIFY changed)
    Q_PROPERTY(QStringList iceServers READ iceServers NOTIFY changed)
    Q_PROPERTY(QString signalLine READ signalLine NOTIFY changed)
    Q_PROPERTY(QStringList timeline READ timeline NOTIFY changed)
    Q_PROPERTY(bool exporting READ exporting NOTIFY exportingChanged)
public:
    CallDiagnosticsSheetModel(OneToOneCallController& calls, AppI18n& i18n, NoticeBus& notices,
        MediaSaver& saver, Clock& clock, QString documentsDir = {}, QObject* parent = nullptr);

    [[nodiscard]] bool recorded() const { return m_view.recorded; }
    [[nodiscard]] QString subtitle() const { return m_view.subtitle; }
    [[nodiscard]] QString verdict() const { return m_view.verdict; }
    [[nodiscard]] QString tone() const;
    [[nodiscard]] QString candidates() const { return m_view.candidates; }
    [[nodiscard]] QStringList connection() const { return m_view.connection; }
    [[nodiscard]] QStringList iceServers() const { return m_view.iceServers; }
    [[nodiscard]] QString signalLine() const { return m_view.signalLine; }
    [[nodiscard]] QStringList timeline() const { return m_view.timeline; }
    [[nodiscard]] bool exporting() const { return m_exporting; }

    // The report of the snapshot shown, to the clipboard, then a toast.
    Q_INVOKABLE void copy();
    // The report to a new file in the documents folder; a notice offers to open it.
    Q_INVOKABLE void exportReport();
    // The sheet has gone: an export still running writes its file but shows nothing.
    Q_INVOKABLE void sheetClosed() { m_closed = true; }

    [[nodiscard]] QString lastExportPath() const { return m_lastExport; }

Q_SIGNALS:
    void changed();
    void exportingChanged();

private:
    void refresh();

    OneToOneCallController& m_calls;
    AppI18n& m_i18n;
    NoticeBus& m_notices;
    MediaSaver& m_saver;
    Clock& m_clock;
    QString m_documentsDir;
    CallDiagnosticsView m_view;
    bool m_exporting = false;
    bool m_closed = false;
    QString m_lastExport;
};

// What the diagnostics sheet works with.
struct CallDiagnosticsSheetServices {
    OneToOneCallController& calls;
    AppI18n& i18n;
    NoticeBus& notices;
    MediaSaver& saver;
    Clock& clock;
    Dialogs& dialogs;
};

// The diagnostics sheet of the current call over `context` (none: over the window whose dialog
// layer is attached), live while the call runs; ends when the sheet closes.
QCoro::Task<> showCallDiagnosticsSheet(
    CallDiagnosticsSheetServices services, QPointer<QQuickItem> context);

} // namespace vt
