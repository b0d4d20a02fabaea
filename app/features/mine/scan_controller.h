#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <optional>

namespace vt {

class AppConfig;
class AppI18n;
class AppRouter;
class DesktopFlags;
class Dialogs;
class LinkOpener;
class MediaPicker;
class NoticeBus;
class ScanApi;

// The scan page: reads a QR code from a picture of the album and acts on its text (a web
// link through the link-safety dispatch, plain text offered for copying, a product code
// verified by the server and opened as the page its verdict names). With the desktop
// features on the page only shows its notice.
class ScanController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the scan page's route")
    Q_PROPERTY(bool desktop READ desktop NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)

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

    [[nodiscard]] bool desktop() const;
    [[nodiscard]] bool busy() const { return m_busy; }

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
    // A scanned text has been handled (for tests and the camera's restart).
    void handled();

private:
    QCoro::Task<> pickNow(QPointer<QQuickItem> context);
    QCoro::Task<> processNow(QPointer<QQuickItem> context, QString raw);
    QCoro::Task<> showText(QPointer<QQuickItem> context, QString text);
    QCoro::Task<> verify(QString path, QString token);
    void setBusy(bool busy);

    Services m_services;
    bool m_busy = false;
};

} // namespace vt
