/*
 * Builds the panel controllers of one composer through the makers it is given, and swaps the more
 * panel for a new one on request. The emoji and voice controllers stay the same throughout.
 */
#include "features/chat_panels/composer_panels.h"

#include "features/chat_panels/panel_target.h"

namespace vt {

ComposerPanels::ComposerPanels(
    ComposerPanelMakers makers, PanelTarget* target, bool isGroup, QObject* parent)
    : QObject(parent)
    , m_makers(std::move(makers))
    , m_target(target)
{
    m_target->setParent(this);
    m_emoji = m_makers.emoji(m_target, this);
    m_voice = m_makers.voice(m_target, this);
    rebuildMore(isGroup);
}

void ComposerPanels::emojiOpened()
{
    m_emoji->selectTab(0);
}

void ComposerPanels::rebuildMore(bool isGroup)
{
    // The new panel is announced before the old one is released, and deleteLater waits for the
    // event loop, so bindings can move over while the old object still exists. On the first call,
    // from the constructor, there is no old panel.
    MorePanelController* old = m_more;
    m_more = m_makers.more(m_target, isGroup, this);
    Q_EMIT moreChanged();
    if (old) {
        old->deleteLater();
    }
}

} // namespace vt
