#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace vt {

namespace av {
class CameraCodeReader;
}

class AppConfig;
class AppI18n;
class AppRouter;
class DesktopFlags;
class Dialogs;
class LinkOpener;
class MediaPicker;
class NoticeBus;
class ScanApi;

// The scan page: reads a QR code from the camera or a picture of the album and acts on its text (a
// web link through the link-safety dispatch, plain text offered for copying, a product code
// verified by the server and opened as the page its verdict names). With the desktop
// features on the page only shows its notice and no camera is made.
class ScanController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the scan page's route")
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // The key of the camera's error text ("perm.needCamera" when access was refused,
    // "message.cameraError" otherwise); empty while the camera runs.
    Q_PROPERTY(QString cameraError READ cameraError NOTIFY changed)
    Q_PROPERTY(bool cameraDenied READ cameraDenied NOTIFY changed)

public:
    struct Services {
        DesktopFlags& flags;
        AppI18n& i18n;
        const AppConfig& config;
        ScanApi& scans;
        MediaPicker& picker;
        AppRouter& router;
        NoticeBus& notices;
        Dialogs& dialogs;
        LinkOpener& links;
    };

    explicit ScanController(Services services, QObject* parent = nullptr);
    ~ScanController() override;

    [[nodiscard]] bool desktop() const;
    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString cameraError() const;
    [[nodiscard]] bool cameraDenied() const { return m_cameraDenied; }
    // The camera is on and reading codes.
    [[nodiscard]] bool scanning() const;

    // The page shows the camera in `videoSink` (a QVideoSink) and opens dialogs over itself;
    // the camera starts here.
    Q_INVOKABLE void attachCamera(QQuickItem* page, QObject* videoSink);
    // The system settings, where camera access is granted.
    Q_INVOKABLE void openSettings();

    // `context` is the page, where dialogs open.
    Q_INVOKABLE void pickFromAlbum(QQuickItem* context);
    // One scanned text; dropped while another is being handled.
    Q_INVOKABLE void process(QQuickItem* context, const QString& raw);
    Q_INVOKABLE void back();

    // The first non-empty text of the QR codes in the picture at `path`; none when it holds
    // none. Throws std::runtime_error when the picture cannot be read.
    [[nodiscard]] static std::optional<QString> readPicture(const QString& path);

Q_SIGNALS:
    void changed();
    // A scanned text has been handled: its dialog closed, the page it opened was left, the
    // link was handed on or the failure was shown (for tests).
    void handled();

private:
    OwnedTask<> pickNow(QPointer<QQuickItem> context);
    OwnedTask<> processNow(QPointer<QQuickItem> context, QString raw);
    QCoro::Task<> showText(QPointer<QQuickItem> context, QString text);
    OwnedTask<> verify(QString path, QString token);
    void setBusy(bool busy);
    void onCameraFailed(const QString& error, bool denied);
    void stopCamera();
    void resumeCameraQuietly();

    Services m_services;
    std::unique_ptr<av::CameraCodeReader> m_camera;
    QPointer<QQuickItem> m_page;
    QString m_cameraErrorText;
    QString m_lastLoggedCameraError;
    bool m_cameraDenied = false;
    bool m_busy = false;
};

} // namespace vt
