/*
 * Turns a conversation into the texts and badge its row shows. The result depends only on the
 * arguments, with the time and the live call label supplied by the caller, so a tile must be built
 * again when any of them changes.
 */
#include "features/conversations/conversation_tile.h"

#include "core/format/time_format.h"
#include "core/i18n/app_i18n.h"
#include "core/text/rich_text.h"
#include "core/util/outside_text.h"
#include "domain/chat/conversation_rules.h"

namespace vt {

QString ConversationTile::countTextOf(qint64 unread)
{
    // 99 is still written out; 100 becomes "99+".
    return unread > 99 ? QStringLiteral("99+") : QString::number(unread);
}

ConversationTile ConversationTile::of(const Conversation& c, const Inputs& in)
{
    // The pointer is used unchecked, so the caller must set it.
    const AppI18n& i18n = *in.i18n;
    const auto t = [&i18n](const QString& key) { return i18n.t(key); };
    ConversationTile tile;
    tile.name = outside::shownName(ConversationRules::displayNameOf(c, t));
    tile.online = c.isOnline() == 1 && c.isGroup() == 0 && in.presenceOn;

    QString text;
    if (!c.draft().isEmpty()) {
        // A draft hides the mention count.
        tile.prefix = u'[' + t(QStringLiteral("message.draft")) + u']';
        text = c.draft();
    } else {
        text = ConversationRules::previewOf(c, t);
        if (c.isAt() > 0) {
            const QString remind = c.isAt() == 1 ? QStringLiteral("message.remindMe.one")
                                                 : QStringLiteral("message.remindMe");
            tile.prefix = u'[' + QString::number(c.isAt()) + t(remind) + u']';
        }
    }
    // The label replaces only the preview; a draft or mention prefix stays beside it.
    if (!in.liveCallLabel.isEmpty()) {
        tile.liveCall = in.liveCallLabel;
    } else {
        tile.preview = text::previewText(text);
    }

    tile.time = format::timeFormat(c.lastSendTime(), i18n, in.nowMs);

    // The order decides: without unread messages a manual mark has no effect, and with them it
    // wins over muting (isNotice() of 0).
    if (c.unread() < 1) {
        tile.badge = c.isNotice() != 0 ? Badge::none : Badge::muted;
    } else if (in.manualUnread) {
        tile.badge = Badge::redDot;
    } else if (c.isNotice() == 0) {
        tile.badge = Badge::greyDot;
    } else {
        tile.badge = Badge::count;
        tile.countText = countTextOf(c.unread());
    }
    return tile;
}

} // namespace vt
