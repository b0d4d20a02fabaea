/*
 * Three read-only QML views onto one profile controller: the person, the offered actions and the
 * member block. They hold no state but a reference to the controller, and their getters ask it
 * afresh, so a read gives the controller's present value. A QML binding reads again only after
 * changed() is emitted on the object it uses, so a change in the controller must be followed by
 * that signal.
 */
#include "features/people/user_detail_state.h"

#include "features/people/user_detail_controller.h"

namespace vt {

// The page is kept by reference, so the controller must outlive this object.
UserDetailCard::UserDetailCard(const UserDetailController& page, QObject* parent)
    : QObject(parent)
    , m_page(page)
{
}

bool UserDetailCard::loading() const
{
    return m_page.loading();
}

bool UserDetailCard::failed() const
{
    return m_page.failed();
}

QString UserDetailCard::emptyText() const
{
    return m_page.emptyText();
}

bool UserDetailCard::shown() const
{
    return m_page.shown();
}

QString UserDetailCard::displayName() const
{
    return m_page.displayName();
}

QString UserDetailCard::account() const
{
    return m_page.account();
}

QString UserDetailCard::location() const
{
    return m_page.location();
}

QString UserDetailCard::avatar() const
{
    return m_page.avatar();
}

bool UserDetailCard::circleAvatar() const
{
    return m_page.circleAvatar();
}

UserDetailOffers::UserDetailOffers(const UserDetailController& page, QObject* parent)
    : QObject(parent)
    , m_page(page)
{
}

bool UserDetailOffers::canSend() const
{
    return m_page.canSend();
}

bool UserDetailOffers::canWebrtc() const
{
    return m_page.canWebrtc();
}

bool UserDetailOffers::canCall() const
{
    return m_page.canCall();
}

bool UserDetailOffers::canAdd() const
{
    return m_page.canAdd();
}

// Follows the right to delete alone: the controller answers with actions().del, so report and
// block list go with it.
bool UserDetailOffers::showMore() const
{
    return m_page.showMore();
}

bool UserDetailOffers::showFriendData() const
{
    return m_page.showFriendData();
}

bool UserDetailOffers::busy() const
{
    return m_page.busy();
}

UserDetailManage::UserDetailManage(const UserDetailController& page, QObject* parent)
    : QObject(parent)
    , m_page(page)
{
}

// True when manageBlock() yields a value; the controller works that out on each call.
bool UserDetailManage::shown() const
{
    return m_page.showManage();
}

QString UserDetailManage::groupName() const
{
    return m_page.manageGroupName();
}

QString UserDetailManage::roleKey() const
{
    return m_page.manageRoleKey();
}

int UserDetailManage::role() const
{
    return m_page.manageRole();
}

QString UserDetailManage::muted() const
{
    return m_page.manageMuted();
}

bool UserDetailManage::owner() const
{
    return m_page.manageOwner();
}

bool UserDetailManage::manager() const
{
    return m_page.manageManager();
}

} // namespace vt
