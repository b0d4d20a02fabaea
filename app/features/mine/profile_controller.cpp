/*
 * Edits the signed-in user's profile: typed values gather in m_form, while the avatar, account and
 * name mode are read live from the session. Saving and avatar upload are separate coroutines, each
 * with its own busy flag. Both copy the user before they wait, and afterwards write to the session
 * only if the same user is still signed in. Results reach the page through toasts, busyChanged and
 * the session's stateChanged.
 */
#include "features/mine/profile_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/profile_repository.h"
#include "data/store/session_store.h"

#include <QPointer>

namespace vt {

namespace {

const QString kProfileTag = QStringLiteral("[个人信息]");

} // namespace

// The form is filled here from the user as signed in at this moment; without a user the optional
// is passed on empty.
ProfileController::ProfileController(const Services& services, QObject* parent)
    : QObject(parent)
    , m_session(services.session)
    , m_profile(services.profile)
    , m_picker(services.picker)
    , m_notices(services.notices)
    , m_i18n(services.i18n)
    , m_router(services.router)
    , m_form(ProfileForm::fromUser(services.session.state().user))
{
    // Re-announces the live values only. m_form is left alone, so a session change during typing
    // costs the user nothing.
    connect(&m_session, &SessionStore::stateChanged, this, &ProfileController::userChanged);
}

// Equal text stops here, so a QML field bound both ways does not trigger itself again. The other
// form setters follow the same pattern.
void ProfileController::setRealName(const QString& text)
{
    if (text != m_form.realName) {
        m_form.realName = text;
        Q_EMIT formChanged();
    }
}

void ProfileController::setEmail(const QString& text)
{
    if (text != m_form.email) {
        m_form.email = text;
        Q_EMIT formChanged();
    }
}

void ProfileController::setSex(int sex)
{
    if (sex != m_form.sex) {
        m_form.sex = sex;
        Q_EMIT formChanged();
    }
}

void ProfileController::setMotto(const QString& text)
{
    if (text != m_form.motto) {
        m_form.motto = text;
        Q_EMIT formChanged();
    }
}

QString ProfileController::avatar() const
{
    const auto& user = m_session.state().user;
    return user ? user->avatar : QString();
}

QString ProfileController::account() const
{
    const auto& user = m_session.state().user;
    return user ? user->account : QString();
}

QString ProfileController::currentRealname() const
{
    const auto& user = m_session.state().user;
    return user ? user->realname : QString();
}

// runMode decides first: anything but 1 gives the nickname, whatever diyName says. With runMode 1,
// diyName 1 makes the realname editable and any other value, such as 0, makes it read-only.
ProfileController::NameMode ProfileController::nameMode() const
{
    const SysInfo& sys = m_session.state().config.sysInfo;
    if (sys.runMode != 1) {
        return EditableNickname;
    }
    return sys.diyName == 1 ? EditableRealname : ReadOnlyRealname;
}

bool ProfileController::circleAvatar() const
{
    return m_session.state().setting.circleAvatar;
}

void ProfileController::setSaving(bool on)
{
    if (m_saving != on) {
        m_saving = on;
        Q_EMIT busyChanged();
    }
}

void ProfileController::setUploading(bool on)
{
    if (m_uploading != on) {
        m_uploading = on;
        Q_EMIT busyChanged();
    }
}

// With nothing to pop, for instance when this page is the first one, the root route is opened
// instead.
void ProfileController::back()
{
    if (!m_router.pop()) {
        m_router.go(QStringLiteral("/"));
    }
}

// Starts the coroutine and returns at once; the outcome shows through busyChanged and the toasts.
void ProfileController::save()
{
    spawn(saveNow(), kProfileTag, QStringLiteral("保存失败"));
}

OwnedTask<> ProfileController::saveNow()
{
    // Validation comes before the busy check and the request, so an invalid form costs no network
    // call and never sets the saving flag.
    if (const auto key = m_form.validationErrorKey()) {
        m_notices.toast(m_i18n.t(*key));
        co_return;
    }
    // A copy, not a reference: the session may change during the wait, and the old userId is
    // needed for the comparison afterwards.
    const std::optional<UserInfo> user = m_session.state().user;
    // A second click while a save is running ends here without a toast.
    if (!user || m_saving) {
        co_return;
    }
    // Freezes what is sent. Text typed during the request stays in m_form but is neither posted
    // nor merged into the session by this save.
    const ProfileForm form = m_form;
    setSaving(true);
    bool saved = false;
    try {
        co_await m_profile.updateProfile(*user, form);
        saved = true;
    } catch (const ApiException& e) {
        // The REST layer has already shown it (a toast, or a new sign-in).
        log::line(kProfileTag + QStringLiteral(" 保存失败：") + e.message());
    } catch (const std::exception& e) {
        log::line(kProfileTag + QStringLiteral(" 保存失败：") + QString::fromUtf8(e.what()));
        m_notices.toast(m_i18n.t(QStringLiteral("common.saveFailed")));
    }
    // Both handlers fall through to here, so the page leaves its busy state after a failure as
    // well.
    setSaving(false);
    if (!saved) {
        co_return;
    }
    // Laid over the user as it is now, so an avatar changed meanwhile stays.
    const std::optional<UserInfo> current = m_session.state().user;
    // If another account became active during the request, its user must not receive this form;
    // the server has still saved it, so the success toast follows either way.
    if (current && current->userId == user->userId) {
        m_session.applyLogin(mergeProfile(*current, form));
    }
    m_notices.toast(m_i18n.t(QStringLiteral("common.saveOk")));
}

void ProfileController::pickAvatar()
{
    spawn(pickAvatarNow(), kProfileTag, QStringLiteral("换头像失败"));
}

OwnedTask<> ProfileController::pickAvatarNow()
{
    const std::optional<UserInfo> user = m_session.state().user;
    if (!user || m_uploading) {
        co_return;
    }
    QList<PickedMedia> picked;
    try {
        picked = co_await m_picker.pickImages(1);
    } catch (const std::exception& e) {
        log::line(kProfileTag + QStringLiteral(" 选图失败：") + QString::fromUtf8(e.what()));
        m_notices.toast(m_i18n.t(QStringLiteral("common.pickFailed")));
        co_return;
    }
    // Nothing chosen is not an error: it ends without a toast, and the uploading flag was not yet
    // set.
    if (picked.isEmpty()) {
        co_return;
    }
    setUploading(true);
    m_notices.toast(m_i18n.t(QStringLiteral("common.uploading")));
    QString url;
    bool uploaded = false;
    try {
        url = co_await m_profile.uploadAvatar(picked.first().localPath());
        uploaded = true;
    } catch (const ApiException& e) {
        // Already shown by the upload path.
        log::line(kProfileTag + QStringLiteral(" 头像上传失败：") + e.message());
    } catch (const std::exception& e) {
        log::line(kProfileTag + QStringLiteral(" 头像上传失败：") + QString::fromUtf8(e.what()));
        m_notices.toast(m_i18n.t(QStringLiteral("common.uploadFailed")));
    }
    // Cleared before the result is judged, so the early returns below cannot leave the page busy.
    setUploading(false);
    if (!uploaded) {
        co_return;
    }
    // An empty address would wipe the avatar in the session, so the old one is kept although the
    // upload itself went through.
    if (url.isEmpty()) {
        log::line(kProfileTag + QStringLiteral(" 头像上传成功但没拿到地址"));
        m_notices.toast(m_i18n.t(QStringLiteral("network.error")));
        co_return;
    }
    // The upload itself gave the server the new avatar; the profile is not posted again.
    const std::optional<UserInfo> current = m_session.state().user;
    // Merged into the current user rather than the copy from before the wait, so a profile saved
    // during the upload is not undone.
    if (current && current->userId == user->userId) {
        m_session.applyLogin(mergeAvatar(*current, url));
    }
}

} // namespace vt
