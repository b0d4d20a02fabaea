/*
 * Builds the tiles of the more panel once and runs the action behind a tapped one. activateNow
 * accepts a key only when a tile carries it, then branches to picking media, the camera, the
 * contact card picker or a call; all but the calls are refused with a toast while the user is
 * muted. Picking and sending are coroutines, so the composer is checked again through a QPointer
 * before it is used after a wait. At most one contact picker is open at a time.
 */
#include "features/chat_panels/more_panel_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/notify/notice_bus.h"
#include "core/platform/platform_adapters.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "features/chat_panels/panel_target.h"

namespace vt {

namespace {
const QString kMorePanelTag = QStringLiteral("聊天");

// One after another, in the picker's order: the panel going does not stop them, the composer
// going (the target) stops the rest.
QCoro::Task<> sendInTurn(QPointer<PanelTarget> target, QList<PickedMedia> items)
{
    // The target is tested before every item because it may go during the previous send: if it
    // goes during the second of three, the third is not sent. A send that throws also ends the
    // loop.
    for (const PickedMedia& item : items) {
        if (!target) {
            co_return;
        }
        co_await target->sendMedia(item);
    }
}

} // namespace

// The entries are set here and not changed afterwards, so count can be CONSTANT and the model
// sends no row or reset signals.
MoreEntryModel::MoreEntryModel(QList<Entry> entries, QObject* parent)
    : QAbstractListModel(parent)
    , m_entries(std::move(entries))
{
}

int MoreEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant MoreEntryModel::data(const QModelIndex& index, int role) const
{
    // Refuses an index that is out of range, has a parent or belongs to another model, so the at()
    // below stays in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const Entry& e = m_entries.at(index.row());
    switch (role) {
    case KeyRole:
        return e.key;
    case LabelRole:
        return e.label;
    case IconRole:
        return e.icon;
    default:
        return {};
    }
}

QHash<int, QByteArray> MoreEntryModel::roleNames() const
{
    return { { KeyRole, "key" }, { LabelRole, "label" }, { IconRole, "icon" } };
}

// Lists the keys in tile order; activateNow uses it to tell which actions this chat offers.
QStringList MoreEntryModel::keys() const
{
    QStringList out;
    for (const Entry& e : m_entries) {
        out << e.key;
    }
    return out;
}

MorePanelController::MorePanelController(MediaPicker& picker, ContactListModel& friends,
    NoticeBus& notices, AppI18n& i18n, PanelTarget* target, Options options, QObject* parent)
    : QObject(parent)
    , m_mediaPicker(picker)
    , m_friends(friends)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_target(target)
    , m_options(options)
{
    // The call tiles are decided once, at construction; a null target gives none.
    const bool call = target && target->hasCall();
    const bool groupCall = target && target->hasGroupCall();
    QList<MoreEntryModel::Entry> entries;
    // The order of the calls to add is the tile order. A group chat with group calls and desktop
    // off gets album, capture, groupCall, video, file, card. Labels are translated here, once.
    const auto add = [&](const char* key, const char* label, const char* icon) {
        entries << MoreEntryModel::Entry { QString::fromLatin1(key),
            m_i18n.t(QString::fromLatin1(label)), QString::fromLatin1(icon) };
    };
    add("album", "common.album", "photo");
    if (!options.desktop) {
        add("capture", "common.capture", "camera");
    }
    if (!options.isGroup && call) {
        add("videoCall", "message.videoCall", "videocam");
        add("voiceCall", "message.voiceCall", "phone");
    }
    if (options.isGroup && groupCall) {
        add("groupCall", "group.call", "phone");
    }
    add("video", "common.video", "video_library");
    add("file", "common.file", "folder");
    add("card", "chat.userIDcard", "person");
    m_entries = new MoreEntryModel(std::move(entries), this);
}

void MorePanelController::activate(const QString& key)
{
    spawn(activateNow(key), kMorePanelTag, QStringLiteral("更多面板操作失败："));
}

OwnedTask<> MorePanelController::activateNow(QString key)
{
    // A key without a tile is ignored, so "videoCall" does nothing in a group chat even if QML
    // passes it.
    if (!m_entries->keys().contains(key)) {
        co_return;
    }
    if (key == u"album" || key == u"video" || key == u"file") {
        co_await pick(key);
    } else if (key == u"capture") {
        co_await capture();
    } else if (key == u"card") {
        openContactPicker();
    } else if (m_target) {
        // Calls ignore the muted state.
        m_target->closePanel();
        if (key == u"groupCall") {
            m_target->startGroupCall();
        } else {
            // The tile check and the branches above leave only videoCall, which is 1, and
            // voiceCall, which is 0.
            m_target->startCall(key == u"videoCall" ? 1 : 0);
        }
    }
}

// Returns true when the caller must stop. A composer that is gone counts as muted and shows the
// same toast.
bool MorePanelController::refuseMuted()
{
    if (m_target && m_target->canSpeak()) {
        return false;
    }
    m_notices.toast(m_i18n.t(QStringLiteral("group.noSpeakNoSend")));
    return true;
}

OwnedTask<> MorePanelController::pick(QString key)
{
    if (refuseMuted()) {
        co_return;
    }
    // The three pickers fill one list, so a single video goes the same way as many files; no video
    // leaves it empty.
    QList<PickedMedia> items;
    try {
        if (key == u"album") {
            items = co_await m_mediaPicker.pickImages();
        } else if (key == u"video") {
            const std::optional<PickedMedia> video = co_await m_mediaPicker.pickVideo();
            if (video) {
                items << *video;
            }
        } else {
            items = co_await m_mediaPicker.pickFiles();
        }
    } catch (const std::exception& e) {
        log::warn(kMorePanelTag, u"选文件失败：", QString::fromUtf8(e.what()));
        // Any picker failure is answered with the offer to open the app settings, and nothing is
        // sent.
        m_notices.toastWithAction(m_i18n.t(QStringLiteral("common.allowFileAuthfangemn")),
            m_i18n.t(QStringLiteral("common.gotoAuth")), [] { (void)openAppSettings(); });
        co_return;
    }
    // An empty pick leaves the panel open. The target is tested again because it may have gone
    // while the picker was up.
    if (items.isEmpty() || !m_target) {
        co_return;
    }
    m_target->closePanel();
    co_await sendInTurn(m_target, std::move(items));
}

QCoro::Task<> MorePanelController::capture()
{
    if (refuseMuted()) {
        co_return;
    }
    // A local copy, because the controller may be gone when the camera returns: nothing after that
    // wait reads a member.
    QPointer<PanelTarget> target = m_target;
    std::optional<PickedMedia> photo;
    try {
        photo = co_await m_mediaPicker.pickCamera();
    } catch (const std::exception& e) {
        // A failed camera ends the capture without a message.
        log::warn(kMorePanelTag, u"拍照失败：", QString::fromUtf8(e.what()));
        co_return;
    }
    if (photo && target) {
        target->closePanel();
        co_await target->sendMedia(*photo);
    }
}

void MorePanelController::openContactPicker()
{
    // The muted check comes first, so a muted user gets the toast even when a picker is already
    // open; otherwise a second opening changes nothing.
    if (refuseMuted() || m_picker) {
        return;
    }
    // Frees the picker of the previous round; on the first opening this is null and the delete
    // does nothing.
    delete m_closedPicker;
    m_picker = new ContactCardPickerController(
        m_friends, m_notices, m_i18n, m_options.circularAvatars, this);
    // closeContactPicker only sets the picker aside, so the picker outlives its own signal and c
    // stays readable. sendCard takes its contact by value, because the send can outlast this call.
    connect(m_picker, &ContactCardPickerController::chosen, this, [this](const Contact& c) {
        closeContactPicker();
        // Plain: a send goes on after the panel closes.
        spawn(this, sendCard(c), kMorePanelTag, QStringLiteral("发送名片失败："));
    });
    connect(m_picker, &ContactCardPickerController::cancelled, this,
        &MorePanelController::closeContactPicker);
    Q_EMIT pickerChanged();
}

void MorePanelController::closeContactPicker()
{
    if (!m_picker) {
        return;
    }
    // Kept until the next opening: the closing sheet still reads it.
    m_closedPicker = m_picker;
    // Cleared before the signal, so a binding that reads picker in response gets null.
    m_picker = nullptr;
    Q_EMIT pickerChanged();
}

QCoro::Task<> MorePanelController::sendCard(Contact contact)
{
    // The panel stays open.
    QPointer<PanelTarget> target = m_target;
    if (target) {
        co_await target->sendContactCard(contact);
    }
}

} // namespace vt
