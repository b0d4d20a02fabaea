/*
 * Backs a group's info card: it shows the watched conversation and lets the user rename the group
 * and edit its settings. Reads are computed from the latest watch result and the owner and manager
 * flags, so they need no cache and share the one signal, changed. Settings are edited in a draft
 * that lives from beginSettings() until it is saved or discarded, and the stored settings are not
 * touched in between. Renaming and saving run as coroutines, each with its own busy flag. Their
 * success is signalled, and the card's new data comes through the watch.
 */
#include "features/group_card/group_card_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "data/db/query_watch.h"
#include "data/repo/conversation_repository.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/group_card_rules.h"

#include <QColor>
#include <QPointer>
#include <QUrl>

namespace vt {

namespace {

const QString kGroupCardTag = QStringLiteral("[聊天信息]");

} // namespace

GroupCardController::GroupCardController(Services services, QString groupId, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_groupId(std::move(groupId))
{
    m_watch = m_services.conversations.watchOne(m_groupId, this);
    // Connected before start(), so the first result cannot be missed. Until it arrives
    // m_conversation is empty, and the getters answer with an empty name and the rules for an
    // empty settings object.
    connect(m_watch.get(), &QueryWatch::resultReady, this, [this] {
        m_conversation = m_watch->result();
        Q_EMIT changed();
    });
    m_watch->start();
}

GroupCardController::~GroupCardController() = default;

QJsonObject GroupCardController::extra() const
{
    return m_conversation ? m_conversation->extra() : QJsonObject();
}

QString GroupCardController::name() const
{
    return m_conversation ? outside::shownName(m_conversation->displayName()) : QString();
}

QString GroupCardController::notice() const
{
    return groupNoticeOf(extra());
}

bool GroupCardController::showQrCode() const
{
    // The rules are asked again at each read, with the flags as they are now; setPermissions() and
    // the watch both emit changed, so a binding on this value stays current.
    return groupCardRowsOf(extra(), m_owner, m_manager).qrCode;
}

bool GroupCardController::showManagement() const
{
    return groupCardRowsOf(extra(), m_owner, m_manager).management;
}

QVariantList GroupCardController::switches() const
{
    QVariantList list;
    for (const GroupSettingSwitch& s : groupSettingSwitches()) {
        list << QVariantMap { { QStringLiteral("key"), s.key },
            { QStringLiteral("titleKey"), s.titleKey },
            { QStringLiteral("subtitleKey"), s.subtitleKey } };
    }
    return list;
}

QVariantList GroupCardController::speakOptions() const
{
    QVariantList list;
    for (const GroupSpeakOption& o : groupSpeakOptions()) {
        list << QVariantMap { { QStringLiteral("value"), o.value },
            { QStringLiteral("labelKey"), o.labelKey } };
    }
    return list;
}

QVariantMap GroupCardController::draftSwitches() const
{
    // One entry for each known switch, also for those the draft has no value for: groupSettingOn()
    // decides what a missing key means.
    QVariantMap map;
    for (const GroupSettingSwitch& s : groupSettingSwitches()) {
        map.insert(s.key, groupSettingOn(m_draft, s.key));
    }
    return map;
}

int GroupCardController::draftNoSpeak() const
{
    return groupNoSpeakOf(m_draft);
}

void GroupCardController::setOwner(bool owner)
{
    setPermissions(owner, m_manager);
}

void GroupCardController::setManager(bool manager)
{
    setPermissions(m_owner, manager);
}

// Sets both flags with a single changed. Calling setOwner() and then setManager() could emit twice
// and show the rows for a mix of old and new rights in between.
void GroupCardController::setPermissions(bool owner, bool manager)
{
    if (owner == m_owner && manager == m_manager) {
        return;
    }
    m_owner = owner;
    m_manager = manager;
    Q_EMIT changed();
}

void GroupCardController::rename(const QString& entry)
{
    const QString name = entry.trimmed();
    // A name of spaces only is dropped without a message, and so is a second rename while one is
    // running; it is not queued.
    if (name.isEmpty() || m_renaming) {
        return;
    }
    spawn(doRename(name), kGroupCardTag, QStringLiteral("改群名失败"));
}

OwnedTask<> GroupCardController::doRename(QString name)
{
    m_renaming = true;
    Q_EMIT busyChanged();
    // The copy lives in the coroutine's frame, so it lasts through the wait whatever the
    // repository does with the reference.
    const QString id = m_groupId;
    try {
        co_await m_services.groups.rename(id, name);
        // The flag is cleared before either signal, so a handler of renamed can start another
        // rename. The flag is reset on each way out of this coroutine, otherwise rename() would
        // refuse every later entry.
        m_renaming = false;
        Q_EMIT busyChanged();
        Q_EMIT renamed();
    } catch (const ApiException& e) {
        // An error reported by the server ends here with a toast; other exceptions clear the flag
        // too but are passed on to the task's runner.
        log::line(kGroupCardTag + QStringLiteral(" 改群名失败：") + e.message());
        m_services.notices.toast(e.message());
        m_renaming = false;
        Q_EMIT busyChanged();
    } catch (...) {
        m_renaming = false;
        Q_EMIT busyChanged();
        throw;
    }
}

void GroupCardController::openQrCode()
{
    // The id becomes a query value, so reserved characters must be escaped: "a&b" turns into
    // "a%26b" and cannot start another parameter.
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(m_groupId));
    m_services.router.push(QStringLiteral("/index/qrcode?group_id=") + encoded);
}

void GroupCardController::openNotice()
{
    // Computed from the flags at the time of the tap; the notice page receives this value in its
    // address and does not follow later changes made here.
    const QString auth = groupCardRowsOf(extra(), m_owner, m_manager).noticeAuth;
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(m_groupId));
    m_services.router.push(
        QStringLiteral("/message/group/notice?id=") + encoded + QStringLiteral("&auth=") + auth);
}

void GroupCardController::beginSettings()
{
    // Starts from the stored settings and overwrites whatever an earlier draft held.
    m_draft = groupSettingOf(extra());
    Q_EMIT draftChanged();
}

void GroupCardController::setDraftSwitch(const QString& key, bool on)
{
    // Works on the draft only; nothing is sent until saveSettings().
    m_draft = withGroupSwitch(m_draft, key, on);
    Q_EMIT draftChanged();
}

void GroupCardController::setDraftNoSpeak(int value)
{
    m_draft = withGroupNoSpeak(m_draft, value);
    Q_EMIT draftChanged();
}

void GroupCardController::askRename(QQuickItem* context)
{
    spawn(doAskRename(context), kGroupCardTag, QStringLiteral("改群名失败"));
}

// The item is held by a QPointer because it may be destroyed before the coroutine uses it; data()
// is then null rather than dangling.
OwnedTask<> GroupCardController::doAskRename(QPointer<QQuickItem> context)
{
    const QString title = m_services.i18n.t(QStringLiteral("group.editName"));
    // The name as it is, not as shown: the prompt edits the whole of it.
    const QString current = m_conversation ? m_conversation->displayName() : QString();
    const std::optional<QString> entry
        = co_await m_services.dialogs.showTextPrompt(context.data(), title, current);
    // No value means the prompt was left without an answer. An entry goes through rename(), so
    // trimming and the busy check apply here as well.
    if (entry) {
        rename(*entry);
    }
}

void GroupCardController::openSettings(QQuickItem* context)
{
    spawn(doOpenSettings(context), kGroupCardTag, QStringLiteral("保存群管理失败"));
}

OwnedTask<> GroupCardController::doOpenSettings(QPointer<QQuickItem> context)
{
    // Filled before the sheet is created, so its first bindings already read the group's present
    // settings.
    beginSettings();
    SheetOptions options;
    options.isScrollControlled = true;
    const QUrl sheet(QStringLiteral("qrc:/qt/qml/Vantorell/GroupCard/GroupSettingsSheet.qml"));
    QVariantMap properties;
    // The sheet receives this controller itself, which gives it the draft's getters and setters;
    // only the yes or no comes back as the result.
    properties.insert(QStringLiteral("controller"), QVariant::fromValue<QObject*>(this));
    const QColor white(Qt::white);
    const QVariant result = co_await m_services.dialogs.showAppSheet(
        context.data(), sheet, std::move(properties), white, options);
    // The type is checked as well because QVariant converts freely: a string "true" would pass
    // toBool(). Anything but a real true, including the empty result of a dismissed sheet,
    // discards the draft.
    if (result.metaType() == QMetaType::fromType<bool>() && result.toBool()) {
        saveSettings();
    } else {
        discardSettings();
    }
}

void GroupCardController::discardSettings()
{
    m_draft = QJsonObject();
    Q_EMIT draftChanged();
}

void GroupCardController::saveSettings()
{
    // Checked before the draft is taken, so a refused call leaves the draft as it was.
    if (m_savingSettings) {
        return;
    }
    // The draft is copied out before it is cleared, and the copy moves into the coroutine; a sheet
    // opened during the save edits a new draft and cannot alter what is being sent.
    QJsonObject setting = m_draft;
    m_draft = QJsonObject();
    Q_EMIT draftChanged();
    spawn(doSaveSettings(std::move(setting)), kGroupCardTag, QStringLiteral("保存群管理失败"));
}

OwnedTask<> GroupCardController::doSaveSettings(QJsonObject setting)
{
    m_savingSettings = true;
    Q_EMIT busyChanged();
    const QString id = m_groupId;
    try {
        co_await m_services.groups.saveSettings(id, setting);
        // Same order as in doRename(): flag, busyChanged, then the success signal. On failure
        // settingsSaved is not emitted, and the draft is already gone, so the next sheet starts
        // from the stored settings again.
        m_savingSettings = false;
        Q_EMIT busyChanged();
        Q_EMIT settingsSaved();
    } catch (const ApiException& e) {
        log::line(kGroupCardTag + QStringLiteral(" 保存群管理失败：") + e.message());
        m_services.notices.toast(e.message());
        m_savingSettings = false;
        Q_EMIT busyChanged();
    } catch (...) {
        m_savingSettings = false;
        Q_EMIT busyChanged();
        throw;
    }
}

} // namespace vt
