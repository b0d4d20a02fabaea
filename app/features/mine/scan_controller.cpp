/*
 * Turns a scanned code, from the camera or an album picture, into an action: open a link, offer a
 * text for copying, or have the server verify an internal code and go to the page it names. Both
 * sources meet in processNow, which lets one code through at a time by means of m_busy. The camera
 * is stopped while a code is handled and resumed afterwards unless it had failed. With the desktop
 * flag set at construction there is no camera.
 */
#include "features/mine/scan_controller.h"

#include "core/audio/audio_error.h"
#include "core/audio/camera_code_reader.h"
#include "core/audio/media_module.h"
#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/platform/platform_adapters.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/api/scan_api.h"
#include "domain/scan/scan_target.h"
#include "domain/window/link_opener.h"

#include <QClipboard>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QImageReader>

#include <algorithm>
#include <stdexcept>

namespace vt {

namespace {

const QString kScanTag = QStringLiteral("[扫一扫]");

// The check of a scanned code: its failure is told even when the scan page went meanwhile.
QCoro::Task<std::optional<ScanVerdict>> verifyCode(
    ScanApi& scans, NoticeBus& notices, QString path, QString token)
{
    try {
        // The token is never logged.
        const QJsonObject answer = co_await scans.verify(path, token);
        co_return ScanVerdict::fromJson(answer);
    } catch (const ApiException& e) {
        // Only API failures end here, with the server's message shown to the user. Other
        // exceptions pass through to processNow, which tidies up and throws them on.
        log::line(kScanTag + QStringLiteral(" 验证失败：") + e.message());
        notices.toast(e.message());
    }
    co_return std::nullopt;
}

} // namespace

ScanController::ScanController(Services services, QObject* parent)
    : QObject(parent)
    , m_services(services)
{
    connect(&m_services.flags, &DesktopFlags::featuresChanged, this, &ScanController::changed);
    // m_camera stays null in this case, so the methods that use it test it first. The choice is
    // made once; a later change of the flag creates no camera.
    if (desktop()) {
        return;
    }
    m_camera = std::make_unique<av::CameraCodeReader>(av::CameraCodeReader::sourceFromSettings());
    // A start that succeeds clears an earlier failure, which takes the page off its error view.
    connect(m_camera.get(), &av::CameraCodeReader::started, this, [this] {
        if (!m_cameraErrorText.isEmpty() || m_cameraDenied) {
            m_cameraErrorText.clear();
            m_cameraDenied = false;
            Q_EMIT changed();
        }
    });
    connect(m_camera.get(), &av::CameraCodeReader::failed, this, &ScanController::onCameraFailed);
    connect(
        m_camera.get(), &av::CameraCodeReader::codesRead, this, [this](const QStringList& texts) {
            // One frame may hold several codes: the first that is not empty is used and the rest
            // are ignored.
            for (const QString& text : texts) {
                if (!text.isEmpty()) {
                    process(m_page, text);
                    return;
                }
            }
        });
}

// Defined here, where CameraCodeReader is a complete type, as the unique_ptr needs in order to
// delete it.
ScanController::~ScanController() = default;

// Answers a translation key, not the error's own text, which goes to the log only. A denied
// permission takes precedence, since the page can then point to the settings.
QString ScanController::cameraError() const
{
    if (m_cameraDenied) {
        return QStringLiteral("perm.needCamera");
    }
    return m_cameraErrorText.isEmpty() ? QString() : QStringLiteral("message.cameraError");
}

void ScanController::attachCamera(QQuickItem* page, QObject* videoSink)
{
    // Kept even without a camera. Codes read by the camera use it as the context for dialogs, and
    // resumeCameraQuietly starts nothing until it is set.
    m_page = page;
    if (!m_camera) {
        return;
    }
    m_camera->setVideoSink(videoSink);
    // While a code is being handled the camera stays off; the end of that handling resumes it.
    if (!m_busy) {
        m_camera->start();
    }
}

void ScanController::openSettings()
{
    (void)openAppSettings();
}

void ScanController::onCameraFailed(const QString& error, bool denied)
{
    // An empty error is replaced because an empty m_cameraErrorText means that no failure
    // happened, both to cameraError and to resumeCameraQuietly.
    const QString text = error.isEmpty() ? QStringLiteral("unknown") : error;
    // One line per distinct error: a camera that keeps failing does not fill the log.
    if (text != m_lastLoggedCameraError) {
        m_lastLoggedCameraError = text;
        log::line(kScanTag + QStringLiteral(" 相机起不来：") + text);
    }
    m_cameraErrorText = text;
    m_cameraDenied = denied;
    Q_EMIT changed();
}

void ScanController::stopCamera()
{
    if (m_camera) {
        m_camera->stop();
    }
}

bool ScanController::scanning() const
{
    return m_camera && m_camera->running();
}

void ScanController::resumeCameraQuietly()
{
    // A camera that failed stays on its error view; the album still works.
    if (m_camera && m_page && m_cameraErrorText.isEmpty()) {
        m_camera->start();
    }
}

bool ScanController::desktop() const
{
    return m_services.flags.features();
}

void ScanController::setBusy(bool busy)
{
    if (m_busy != busy) {
        m_busy = busy;
        Q_EMIT changed();
    }
}

// Two kinds of failure are kept apart: an unreadable file throws, while a readable picture without
// a code gives an empty optional. pickNow shows a different toast for each.
std::optional<QString> ScanController::readPicture(const QString& path)
{
    QImageReader reader(path);
    // Applies the orientation stored in the photo, so the reader gets it upright.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        throw std::runtime_error(reader.errorString().toStdString());
    }
    QStringList texts;
    try {
        texts = av::qrEncoder().read(picture);
    } catch (const AudioError& e) {
        // Rethrown as a standard exception so that pickNow's single handler can log the message.
        throw std::runtime_error(e.message().toStdString());
    }
    for (const QString& text : texts) {
        if (!text.isEmpty()) {
            return text;
        }
    }
    return std::nullopt;
}

void ScanController::pickFromAlbum(QQuickItem* context)
{
    if (m_busy || desktop()) {
        return;
    }
    spawn(pickNow(context), kScanTag, QStringLiteral("相册识别失败"));
}

OwnedTask<> ScanController::pickNow(QPointer<QQuickItem> context)
{
    NoticeBus& notices = m_services.notices;
    AppI18n& i18n = m_services.i18n;
    setBusy(true);
    stopCamera();
    // Together with `failed` and `value` this separates the outcomes: a cancelled pick shows no
    // toast, a picture without a code shows scan.noQr, and an error shows scan.albumError.
    bool picked = false;
    bool failed = false;
    std::optional<QString> value;
    try {
        const QList<PickedMedia> pictures = co_await m_services.picker.pickImages(1);
        if (!pictures.isEmpty()) {
            picked = true;
            value = readPicture(pictures.constFirst().path);
        }
    } catch (const std::exception& e) {
        log::line(kScanTag + QStringLiteral(" 相册识别失败：") + QString::fromUtf8(e.what()));
        failed = true;
    }
    // Must be cleared before processNow is awaited below: it returns at once while m_busy is set,
    // and the picked code would be lost.
    setBusy(false);
    resumeCameraQuietly();
    if (value) {
        co_await processNow(context, *value);
    } else if (failed) {
        notices.toast(i18n.t(QStringLiteral("scan.albumError")));
    } else if (picked) {
        notices.toast(i18n.t(QStringLiteral("scan.noQr")));
    }
    // With a value, processNow emits handled itself when it is done; emitting here too would
    // announce the same pick twice.
    if (!value) {
        Q_EMIT handled();
    }
}

void ScanController::process(QQuickItem* context, const QString& raw)
{
    spawn(processNow(context, raw), kScanTag, QStringLiteral("处理失败"));
}

OwnedTask<> ScanController::processNow(QPointer<QQuickItem> context, QString raw)
{
    // The camera may report the same code again from a following frame; while the first is
    // handled, repeats are dropped here.
    if (m_busy) {
        co_return;
    }
    const QString prefix
        = m_services.config.scheme() + QStringLiteral("://") + m_services.config.host();
    setBusy(true);
    stopCamera();
    const ScanTarget target = parseScanTarget(prefix, raw);
    try {
        if (const auto* url = std::get_if<ScanUrlTarget>(&target)) {
            m_services.links.openChatLink(url->url);
        } else if (const auto* text = std::get_if<ScanTextTarget>(&target)) {
            co_await showText(context, text->text);
        } else if (const auto* code = std::get_if<ScanInternalTarget>(&target)) {
            co_await verify(code->path, code->token);
        }
    } catch (...) {
        // Repeats the normal ending, since an exception would otherwise leave m_busy set and block
        // later scans. The exception then goes on to whoever runs the task.
        setBusy(false);
        resumeCameraQuietly();
        Q_EMIT handled();
        throw;
    }
    // The text dialog and the verification are awaited above, so the camera resumes only after the
    // dialog is answered or the opened page is left.
    setBusy(false);
    resumeCameraQuietly();
    Q_EMIT handled();
}

QCoro::Task<> ScanController::showText(QPointer<QQuickItem> context, QString text)
{
    // A plain task: an answered question is carried out (copied, toasted) with services only,
    // even when the scan page went meanwhile.
    AppI18n& i18n = m_services.i18n;
    NoticeBus& notices = m_services.notices;
    ConfirmOptions options;
    options.confirmLabel = i18n.t(QStringLiteral("message.copyContent"));
    const QString message
        = i18n.t(QStringLiteral("message.scanContent")) + QLatin1Char('\n') + text;
    const bool copy = co_await m_services.dialogs.showZavixConfirm(context, message, options);
    if (!copy) {
        co_return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(text);
    }
    notices.toast(i18n.t(QStringLiteral("common.copyOk")));
}

OwnedTask<> ScanController::verify(QString path, QString token)
{
    NoticeBus& notices = m_services.notices;
    AppI18n& i18n = m_services.i18n;
    AppRouter& router = m_services.router;
    const std::optional<ScanVerdict> verified
        = co_await verifyCode(m_services.scans, notices, std::move(path), std::move(token));
    // verifyCode has already shown the reason, so a second toast is not needed.
    if (!verified) {
        co_return;
    }
    const ScanVerdict& verdict = *verified;
    const std::optional<QString> route = scanRouteOf(verdict);
    if (!route) {
        log::line(kScanTag + QStringLiteral(" 服务端没给可识别的 action：") + verdict.action);
        notices.toast(i18n.t(QStringLiteral("common.noData")));
        co_return;
    }
    // Scanning stays paused while the verdict's page is on top (a code still in front of the
    // camera would open it again); it resumes when the user comes back to this page.
    const int scanPage = router.current().key;
    // Group details from the verdict travel with the route; without them an invalid QVariant is
    // passed.
    router.push(*route, verdict.groupInfo ? QVariant::fromValue(*verdict.groupInfo) : QVariant());
    // True while the scan page is still in the stack but covered. With home, scan and group open
    // it is true; popping group makes it false, and so does removing the scan page, so the wait
    // cannot outlast the page.
    const auto away = [&router, scanPage] {
        if (router.current().key == scanPage) {
            return false;
        }
        const QList<RoutePage>& pages = router.pages();
        return std::any_of(pages.cbegin(), pages.cend(),
            [scanPage](const RoutePage& page) { return page.key == scanPage; });
    };
    // Tested again after each router change, because a change may just as well put another page on
    // top. If the scan page is already on top, there is no wait at all.
    while (away()) {
        co_await qCoro(&router, &Router::changed);
    }
}

void ScanController::back()
{
    if (!m_services.router.pop()) {
        m_services.router.go(QStringLiteral("/"));
    }
}

} // namespace vt
