#pragma once

#include <QString>

namespace vt {

class AppI18n;
class AppRouter;
class ContactRepository;
class Dialogs;
class ConversationRepository;
class GroupAdminRepository;
class GroupPickerResults;
class NoticeBus;
class SessionStore;

// The services the group card, the notice page and the add-members page work with, handed
// to their controllers by the factories.
struct GroupCardServices {
    ConversationRepository& conversations;
    GroupAdminRepository& groups;
    ContactRepository& contacts;
    SessionStore& session;
    AppI18n& i18n;
    AppRouter& router;
    NoticeBus& notices;
    GroupPickerResults& pickerResults;
    Dialogs& dialogs;
};

} // namespace vt
