/*
 * Swaps in a whole message record and signals once, or does nothing when it matches.
 */
#include "features/chat/message_row_values.h"

namespace vt {

void MessageRowValues::setData(const MessageRowData& data)
{
    const MessageRowData& d = m_data;
    // A field missing from this comparison is not seen as a change: data differing only there is
    // dropped, with no signal.
    const bool same = d.key == data.key && d.form == data.form && d.type == data.type
        && d.senderName == data.senderName && d.avatar == data.avatar && d.time == data.time
        && d.divider == data.divider && d.systemText == data.systemText && d.body == data.body
        && d.quote == data.quote && d.boxLabel == data.boxLabel && d.status == data.status
        && d.payload == data.payload && d.roleTag == data.roleTag && d.mine == data.mine
        && d.links == data.links;
    if (same) {
        return;
    }
    m_data = data;
    Q_EMIT changed();
}

} // namespace vt
