#pragma once

#include <QObject>
#include <QString>

namespace vt {

class AppI18n;
class AppRouter;
class BackgroundHealth;
class CallController;
class Clock;
class CredentialStore;
class Dialogs;
class ContactRepository;
class ConversationRepository;
class FriendApplyRepository;
class GroupAdminRepository;
class GroupCallBusy;
class MemberAdminActions;
class NoticeBus;
class PendingApplyCount;
class PermissionGuide;
class ProfileSeams;
class SearchRepository;
class SessionStore;
class UrlLauncher;

// Tells an open profile card that the friend data page it opened has closed, and whether the
// remark changed (the card then loads again).
class FriendDataResults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void closed(const QString& userId, bool changed);
};

// The services the people pages work with, handed to their controllers by the factories.
struct PeopleServices {
    ContactRepository& contacts;
    ConversationRepository& conversations;
    SearchRepository& search;
    FriendApplyRepository& applies;
    PendingApplyCount& pendingApplies;
    GroupAdminRepository& groups;
    MemberAdminActions& memberAdmin;
    SessionStore& session;
    AppI18n& i18n;
    AppRouter& router;
    NoticeBus& notices;
    Clock& clock;
    CallController& calls;
    GroupCallBusy& groupCallBusy;
    UrlLauncher& launcher;
    ProfileSeams& seams;
    FriendDataResults& friendData;
    Dialogs& dialogs;
    PermissionGuide& permissions;
    BackgroundHealth& health;
    const CredentialStore& prefs;

    // "/path?id=<encoded id>".
    [[nodiscard]] QString location(const char* path, const QString& id) const;
};

} // namespace vt
