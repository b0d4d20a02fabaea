/*
 * Forwards each read to the page controller, so the two parts hold no values that could go stale.
 */
#include "features/chat_info/chat_info_parts.h"

#include "features/chat_info/chat_info_controller.h"

namespace vt {

// Must only store the reference: the page passes itself while its own members are still being
// built, so reading from it here would be too early.
ChatInfoCards::ChatInfoCards(const ChatInfoController& page, QObject* parent)
    : QObject(parent)
    , m_page(page)
{
}

bool ChatInfoCards::members() const
{
    return m_page.showMembers();
}

bool ChatInfoCards::peer() const
{
    return m_page.showPeer();
}

bool ChatInfoCards::groupCard() const
{
    return m_page.showGroupCard();
}

bool ChatInfoCards::complaint() const
{
    return m_page.showComplaint();
}

bool ChatInfoCards::leave() const
{
    return m_page.showLeave();
}

ChatInfoMemberSummary::ChatInfoMemberSummary(const ChatInfoController& page, QObject* parent)
    : QObject(parent)
    , m_page(page)
{
}

bool ChatInfoMemberSummary::loading() const
{
    return m_page.loadingMembers();
}

qint64 ChatInfoMemberSummary::total() const
{
    return m_page.memberTotal();
}

QString ChatInfoMemberSummary::viewAllText() const
{
    return m_page.viewAllText();
}

} // namespace vt
