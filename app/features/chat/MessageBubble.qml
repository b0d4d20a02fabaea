import QtQuick
import Vantorell.Chat

// One row of the message list: the time line above it, then either a centred system line
// (recalled or event) or the avatar, the sender's header, the bubble and the sending mark.
// The frame makes the parts every row shows itself and places, sizes and fills them from the
// row's roles, so a text row evaluates no binding of its own; the parts few rows show and
// the bubbles of media and card kinds are made from their files where they show. The row
// has no pointer handlers of its own for the menu, the avatar and the link cursor: the list
// has one set for all its rows and asks the row under the point through `onMessage`,
// `onAvatar` and `linkAt`. The avatar's backdrop with its placeholder and the bubble's tail
// are drawn by the frame itself: rows are many, and items the dearest part.
MessageRowFrame {
}
