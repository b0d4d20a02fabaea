/*
 * Tracks the index of the shown picture and saves that picture through a shared saver. The index
 * is stored as given; the save clamps it into the list and returns early for an empty list, an
 * empty address or a save in progress. The outcome reaches the user as a toast, and the saving
 * flag is cleared after success and failure alike.
 */
#include "features/media_viewer/image_preview_controller.h"

#include "core/format/media_format.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <algorithm>

namespace vt {

namespace {

const QString kImagePreviewTag = QStringLiteral("[图片]");

} // namespace

ImagePreviewController::ImagePreviewController(
    QStringList images, int initialIndex, Services services, QObject* parent)
    : QObject(parent)
    , m_images(std::move(images))
    , m_current(initialIndex)
    , m_services(services)
{
}

void ImagePreviewController::setCurrent(int index)
{
    if (index != m_current) {
        m_current = index;
        Q_EMIT currentChanged();
    }
}

QString ImagePreviewController::position() const
{
    if (m_images.size() < 2) {
        return {};
    }
    // The stored index counts from 0, so 1 is added for display.
    return QStringLiteral("%1 / %2").arg(m_current + 1).arg(m_images.size());
}

void ImagePreviewController::setSaving(bool saving)
{
    if (saving != m_saving) {
        m_saving = saving;
        Q_EMIT savingChanged();
    }
}

void ImagePreviewController::save()
{
    spawn(saveNow(), kImagePreviewTag);
}

OwnedTask<> ImagePreviewController::saveNow()
{
    if (m_saving || m_images.isEmpty()) {
        co_return;
    }
    // With three pictures an index of 7 becomes 2 and -1 becomes 0. The empty list is turned away
    // above, since its upper bound of -1 would break clamp's precondition.
    const int index = std::clamp(m_current, 0, int(m_images.size()) - 1);
    const QString address = m_images.at(index);
    if (address.isEmpty()) {
        co_return;
    }
    // Set only past the early returns, which would otherwise leave it true and block later saves.
    setSaving(true);
    // The saver outlives the viewer: a save goes on after it closes, silently (the task ends
    // with the viewer, the saver's work does not).
    MediaSaver& saver = m_services.saver;
    NoticeBus& notices = m_services.notices;
    AppI18n& i18n = m_services.i18n;
    const QString name = format::fileNameFromUrl(address, QStringLiteral("image.jpg"));
    try {
        co_await saver.saveImageToGallery(address, name);
        notices.toast(i18n.t(savedMediaToastKey()));
    } catch (const std::exception& e) {
        log::line(kImagePreviewTag + QStringLiteral(" 保存失败：") + QString::fromUtf8(e.what()));
        notices.toast(i18n.t(QStringLiteral("network.error")));
    }
    setSaving(false);
}

void ImagePreviewController::close()
{
    m_services.router.pop();
}

} // namespace vt
