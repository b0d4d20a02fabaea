#include "features/chat_panels/emoji_manage_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/emoji_repository.h"

#include <QPointer>
#include <QScopeGuard>

namespace vt {

namespace {
const QString kEmojiManageTag = QStringLiteral("表情管理");
} // namespace

EmojiManageController::EmojiManageController(CustomStickerList& stickers,
    EmojiRepository& repository, MediaPicker& picker, NoticeBus& notices, AppI18n& i18n,
    Router& router, Confirm confirm, QObject* parent)
    : QObject(parent)
    , m_stickers(stickers)
    , m_repository(repository)
    , m_picker(picker)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_router(router)
    , m_confirm(std::move(confirm))
{
    connect(
        &m_stickers, &CustomStickerList::countChanged, this, &EmojiManageController::titleChanged);
    connect(
        &m_stickers, &CustomStickerList::stateChanged, this, &EmojiManageController::titleChanged);
    m_stickers.ensureLoaded();
}

QString EmojiManageController::title() const
{
    return m_i18n.t(QStringLiteral("common.nameNote"),
        { { QStringLiteral("name"), m_i18n.t(QStringLiteral("message.emojiManage")) },
            { QStringLiteral("note"), QString::number(m_stickers.count()) } });
}

QVariantList EmojiManageController::selectedIds() const
{
    QVariantList out;
    for (const qint64 id : m_selection) {
        out << id;
    }
    return out;
}

void EmojiManageController::toggleManage()
{
    if (!m_stickers.hasValue()) {
        return;
    }
    m_manageMode = !m_manageMode;
    clearSelection();
    Q_EMIT manageModeChanged();
}

void EmojiManageController::toggleSelected(qint64 id)
{
    if (!m_manageMode || id == 0) {
        return;
    }
    if (!m_selection.removeOne(id)) {
        m_selection << id;
    }
    Q_EMIT selectionChanged();
}

void EmojiManageController::clearSelection()
{
    if (!m_selection.isEmpty()) {
        m_selection.clear();
        Q_EMIT selectionChanged();
    }
}

void EmojiManageController::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void EmojiManageController::goBack()
{
    if (m_router.canPop()) {
        m_router.pop();
    }
}

void EmojiManageController::upload()
{
    spawn(this, uploadNow(), kEmojiManageTag, QStringLiteral("上传失败："));
}

void EmojiManageController::moveToFront()
{
    spawn(this, moveToFrontNow(), kEmojiManageTag, QStringLiteral("移动失败："));
}

void EmojiManageController::removeSelected()
{
    spawn(this, removeSelectedNow(), kEmojiManageTag, QStringLiteral("删除失败："));
}

QCoro::Task<> EmojiManageController::uploadNow()
{
    if (m_busy) {
        co_return;
    }
    QPointer<EmojiManageController> self(this);
    QList<PickedMedia> images;
    try {
        images = co_await m_picker.pickImages(kPickLimit);
    } catch (const std::exception& e) {
        log::warn(kEmojiManageTag, u"选图失败：", QString::fromUtf8(e.what()));
        if (self) {
            m_notices.toast(m_i18n.t(QStringLiteral("common.notAuth")));
        }
        co_return;
    }
    if (!self || images.isEmpty() || m_busy) {
        co_return;
    }
    setBusy(true);
    auto idle = qScopeGuard([self] {
        if (self) {
            self->setBusy(false);
        }
    });
    m_notices.toast(m_i18n.t(QStringLiteral("common.uploading")));
    // Captured before the awaits: the page may go while they run.
    EmojiRepository& repository = m_repository;
    CustomStickerList& stickers = m_stickers;
    NoticeBus& notices = m_notices;
    const QString tooLarge = m_i18n.t(QStringLiteral("message.emojiTooLarge"));
    try {
        for (const PickedMedia& image : images) {
            if (image.fileSize > kMaxBytes) {
                notices.toast(image.fileName + u' ' + tooLarge);
                continue;
            }
            co_await repository.upload(image.localPath());
        }
        co_await stickers.refresh();
        if (self) {
            clearSelection();
        }
    } catch (const ApiException& e) {
        log::warn(kEmojiManageTag, u"上传失败：", e.message());
        if (self) {
            notices.toast(e.message());
        }
    }
}

QCoro::Task<> EmojiManageController::moveToFrontNow()
{
    if (m_selection.isEmpty() || m_busy) {
        co_return;
    }
    co_await changeSelection(false);
}

QCoro::Task<> EmojiManageController::removeSelectedNow()
{
    if (m_selection.isEmpty() || m_busy) {
        co_return;
    }
    QPointer<EmojiManageController> self(this);
    const bool confirmed = co_await m_confirm(m_i18n.t(QStringLiteral("message.comfirmDelEmoji")));
    if (!self || !confirmed || m_selection.isEmpty() || m_busy) {
        co_return;
    }
    co_await changeSelection(true);
}

QCoro::Task<> EmojiManageController::changeSelection(bool remove)
{
    QPointer<EmojiManageController> self(this);
    setBusy(true);
    auto idle = qScopeGuard([self] {
        if (self) {
            self->setBusy(false);
        }
    });
    EmojiRepository& repository = m_repository;
    CustomStickerList& stickers = m_stickers;
    NoticeBus& notices = m_notices;
    const QList<qint64> ids = m_selection;
    try {
        if (remove) {
            co_await repository.remove(ids);
        } else {
            co_await repository.moveToFront(ids);
        }
        co_await stickers.refresh();
        if (self) {
            clearSelection();
        }
    } catch (const ApiException& e) {
        log::warn(kEmojiManageTag, remove ? u"删除失败：" : u"移动失败：", e.message());
        if (self) {
            notices.toast(e.message());
        }
    }
}

} // namespace vt
