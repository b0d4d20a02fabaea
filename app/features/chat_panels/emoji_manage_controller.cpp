/*
 * Runs the sticker page: uploads, moves and deletions, with the selection they act on. Each public
 * action spawns its coroutine, which checks that the page is idle, sets busy and starts a free
 * function for the repository work. Those functions use the long-lived services and their own
 * copies, not the controller, so the work can outlast the page. settle then waits for the result
 * and brings the page's state back in order. The shared sticker list is refreshed as part of the
 * work.
 */
#include "features/chat_panels/emoji_manage_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/emoji_repository.h"

namespace vt {

namespace {

const QString kEmojiManageTag = QStringLiteral("表情管理");

// The uploads the user chose are theirs: they go on, with the sticker list's refresh, when the
// page goes meanwhile. A refusal is logged and thrown on, for the page to show.
QCoro::Task<> uploadAll(EmojiRepository& repository, CustomStickerList& stickers,
    NoticeBus& notices, QString tooLarge, QList<PickedMedia> images, qint64 maxBytes)
{
    try {
        for (const PickedMedia& image : images) {
            // The limit itself is allowed: with 2 MiB, a file of 2097152 bytes goes up and one of
            // 2097153 is skipped with a notice. A skipped picture does not stop the others.
            if (image.fileSize > maxBytes) {
                notices.toast(image.fileName + u' ' + tooLarge);
                continue;
            }
            co_await repository.upload(image.localPath());
        }
        // One refresh serves the whole batch, after the last upload, so the list is not fetched
        // again for each picture.
        co_await stickers.refresh();
    } catch (const ApiException& e) {
        log::warn(kEmojiManageTag, u"上传失败：", e.message());
        throw;
    }
}

// Likewise a move or a removal the user asked for.
QCoro::Task<> changeAll(
    EmojiRepository& repository, CustomStickerList& stickers, QList<qint64> ids, bool remove)
{
    // The ids are a copy, so the page may clear its selection or go away while the request runs.
    try {
        if (remove) {
            co_await repository.remove(ids);
        } else {
            co_await repository.moveToFront(ids);
        }
        co_await stickers.refresh();
    } catch (const ApiException& e) {
        log::warn(kEmojiManageTag, remove ? u"删除失败：" : u"移动失败：", e.message());
        throw;
    }
}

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
    // The title contains the sticker count, so it has to be read again when the list changes.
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
    // Before a first list has arrived there is nothing to manage. A list that arrived empty still
    // counts as a value.
    if (!m_stickers.hasValue()) {
        return;
    }
    m_manageMode = !m_manageMode;
    // Cleared before the mode is announced, so a listener to that signal finds no leftover
    // selection.
    clearSelection();
    Q_EMIT manageModeChanged();
}

void EmojiManageController::toggleSelected(qint64 id)
{
    if (!m_manageMode || id == 0) {
        return;
    }
    // removeOne reports whether the id was there, so one call covers both directions. New ids go
    // to the end: after picking 5, then 3, then 5 again the selection is 3, and another pick of 5
    // makes it 3, 5. That order is passed on when moving to the front.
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
    spawn(uploadNow(), kEmojiManageTag, QStringLiteral("上传失败："));
}

void EmojiManageController::moveToFront()
{
    spawn(moveToFrontNow(), kEmojiManageTag, QStringLiteral("移动失败："));
}

void EmojiManageController::removeSelected()
{
    spawn(removeSelectedNow(), kEmojiManageTag, QStringLiteral("删除失败："));
}

OwnedTask<> EmojiManageController::uploadNow()
{
    if (m_busy) {
        co_return;
    }
    QList<PickedMedia> images;
    try {
        images = co_await m_picker.pickImages(kPickLimit);
    } catch (const std::exception& e) {
        log::warn(kEmojiManageTag, u"选图失败：", QString::fromUtf8(e.what()));
        m_notices.toast(m_i18n.t(QStringLiteral("common.notAuth")));
        co_return;
    }
    // An empty list means there is nothing to upload. Busy is checked a second time because it is
    // not set while the picker is open, so another action may have started meanwhile.
    if (images.isEmpty() || m_busy) {
        co_return;
    }
    // Busy is set before the task is made, because a QCoro task starts running when it is created,
    // not when it is awaited.
    setBusy(true);
    m_notices.toast(m_i18n.t(QStringLiteral("common.uploading")));
    // Named first: GCC 12 mishandles temporaries built inside a co_await expression.
    const QString tooLarge = m_i18n.t(QStringLiteral("message.emojiTooLarge"));
    QCoro::Task<> uploads
        = uploadAll(m_repository, m_stickers, m_notices, tooLarge, std::move(images), kMaxBytes);
    co_await settle(std::move(uploads));
}

OwnedTask<> EmojiManageController::moveToFrontNow()
{
    if (m_selection.isEmpty() || m_busy) {
        co_return;
    }
    co_await changeSelection(false);
}

OwnedTask<> EmojiManageController::removeSelectedNow()
{
    if (m_selection.isEmpty() || m_busy) {
        co_return;
    }
    const bool confirmed = co_await m_confirm(m_i18n.t(QStringLiteral("message.comfirmDelEmoji")));
    // The selection and busy are checked again, since both can change while the question is open.
    // The deletion acts on the selection as it is now, not as it was when the question appeared.
    if (!confirmed || m_selection.isEmpty() || m_busy) {
        co_return;
    }
    co_await changeSelection(true);
}

OwnedTask<> EmojiManageController::changeSelection(bool remove)
{
    setBusy(true);
    // The selection is copied into the task here, so clearing it in settle does not alter the ids
    // being sent.
    QCoro::Task<> change = changeAll(m_repository, m_stickers, m_selection, remove);
    co_await settle(std::move(change));
}

// Every way out resets busy, or the page would refuse further actions. Success also empties the
// selection. A REST failure shows its message and keeps the selection, so the user can try again
// with the same stickers. Other exceptions go on to the caller once busy is reset.
OwnedTask<> EmojiManageController::settle(QCoro::Task<> change)
{
    // Not a scope guard: a frame released after the page went must not touch it.
    try {
        co_await std::move(change);
        clearSelection();
    } catch (const ApiException& e) {
        // Only shown here; the free function that did the work has already logged it.
        m_notices.toast(e.message());
    } catch (...) {
        setBusy(false);
        throw;
    }
    setBusy(false);
}

} // namespace vt
