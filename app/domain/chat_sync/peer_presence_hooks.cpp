/*
 * Holds the out-of-line destructor of the peer presence hooks interface.
 */
#include "domain/chat_sync/peer_presence_hooks.h"

namespace vt {

PeerPresenceHooks::~PeerPresenceHooks() = default;

} // namespace vt
