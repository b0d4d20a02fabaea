/*
 * Declares the QML face of the profile form and the two background jobs behind it. Properties fall
 * into three groups by signal: formChanged for typed values, busyChanged for running jobs and
 * userChanged for what is read from the session. The editable values live in m_form, and the
 * invokable save and pickAvatar start the coroutines that carry them to the server and back into
 * the session.
 */
#pragma once

#include "core/util/owned_task.h"
#include "data/repo/account_forms.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class AppRouter;
class MediaPicker;
class NoticeBus;
class ProfileRepository;
class SessionStore;

// The profile page: the avatar, the name, gender, e-mail and motto of the signed-in user.
// The form is made once from the session's user; a later change of the user does not reset
// what was typed.
class ProfileController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the profile route")
    Q_PROPERTY(QString realName READ realName WRITE setRealName NOTIFY formChanged)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY formChanged)
    Q_PROPERTY(int sex READ sex WRITE setSex NOTIFY formChanged)
    Q_PROPERTY(QString motto READ motto WRITE setMotto NOTIFY formChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY busyChanged)
    Q_PROPERTY(bool uploading READ uploading NOTIFY busyChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY userChanged)
    Q_PROPERTY(QString account READ account NOTIFY userChanged)
    // The user's realname as the session holds it (the read-only name row).
    Q_PROPERTY(QString currentRealname READ currentRealname NOTIFY userChanged)
    Q_PROPERTY(vt::ProfileController::NameMode nameMode READ nameMode NOTIFY userChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY userChanged)
public:
    // How the server lets the name be edited.
    enum NameMode { ReadOnlyRealname, EditableRealname, EditableNickname };
    // Registers the values with the meta-object system, so QML can compare nameMode by name
    // instead of by number.
    Q_ENUM(NameMode)

    struct Services {
        // All members are references, which the constructor stores as they are; the objects behind
        // them must outlive the controller.
        SessionStore& session;
        ProfileRepository& profile;
        MediaPicker& picker;
        NoticeBus& notices;
        AppI18n& i18n;
        AppRouter& router;
    };

    explicit ProfileController(const Services& services, QObject* parent = nullptr);

    [[nodiscard]] const ProfileForm& form() const { return m_form; }
    [[nodiscard]] QString realName() const { return m_form.realName; }
    [[nodiscard]] QString email() const { return m_form.email; }
    [[nodiscard]] int sex() const { return int(m_form.sex); }
    [[nodiscard]] QString motto() const { return m_form.motto; }
    void setRealName(const QString& text);
    void setEmail(const QString& text);
    void setSex(int sex);
    void setMotto(const QString& text);

    [[nodiscard]] bool saving() const { return m_saving; }
    [[nodiscard]] bool uploading() const { return m_uploading; }
    // Read from the session on each call and empty when nobody is signed in; account and
    // currentRealname behave the same.
    [[nodiscard]] QString avatar() const;
    [[nodiscard]] QString account() const;
    [[nodiscard]] QString currentRealname() const;
    [[nodiscard]] NameMode nameMode() const;
    [[nodiscard]] bool circleAvatar() const;

    Q_INVOKABLE void back();
    Q_INVOKABLE void save();
    // Public beside save(), so that a caller can await the end of the save; save() only starts it.
    OwnedTask<> saveNow();
    Q_INVOKABLE void pickAvatar();
    OwnedTask<> pickAvatarNow();

Q_SIGNALS:
    void formChanged();
    // Covers both saving and uploading, so a listener has to read the two flags to see which one
    // moved.
    void busyChanged();
    // Follows any change of the session state, not just of the user: nameMode depends on the
    // server configuration and circleAvatar on a setting.
    void userChanged();

private:
    void setSaving(bool on);
    void setUploading(bool on);

    SessionStore& m_session;
    ProfileRepository& m_profile;
    MediaPicker& m_picker;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    AppRouter& m_router;
    // The draft being edited. It may differ from the session's user until a save succeeds, and it
    // is not refilled afterwards.
    ProfileForm m_form;
    // Independent of m_uploading: a save does not block an avatar upload, nor the other way round.
    // Each flag only keeps its own job from running twice.
    bool m_saving = false;
    bool m_uploading = false;
};

} // namespace vt
