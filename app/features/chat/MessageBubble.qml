import QtQuick
import Vantorell.Chat

// One row of the message list: the time line above it, then either a centred system line
// (recalled or event) or the avatar, the sender's header, the bubble and the sending mark.
// The frame places, sizes and fills what is declared here (found by object name) from the
// row's roles, so a text row evaluates no binding of its own; the parts few rows show and
// the bubbles of media and card kinds are made from their files where they show. The row
// has no pointer handlers of its own for the menu, the avatar and the link cursor: the list
// has one set for all its rows and asks the row under the point through `onMessage`,
// `onAvatar` and `linkAt`.
MessageRowFrame {
    // The message under the time line; the sending mark and the presence dot join it.
    // The avatar's backdrop with its placeholder and the bubble's tail are drawn by the
    // frame itself, beneath the items here: rows are many, and items the dearest part.
    Item {
        objectName: "message"

        // The sender's picture, over the backdrop the frame draws. Through the shared
        // cache: one download per address, never one per row.
        Image {
            objectName: "avatar"
            clip: true
            asynchronous: true
            cache: true
            fillMode: Image.PreserveAspectCrop
            sourceSize.width: 96
            sourceSize.height: 96
        }

        // The sender's header over the bubble, the bubble, and (joining them) the role tag
        // and the quote under a reply.
        Item {
            objectName: "content"

            Text {
                objectName: "senderLine"
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }

            Text {
                objectName: "senderTime"
                textFormat: Text.PlainText
            }

            // A text bubble is drawn here; a media or card kind's bubble is made inside it
            // and the box takes its size, painting nothing of its own.
            Rectangle {
                objectName: "bubble"

                // With links: markup built from escaped pieces by the model.
                Text {
                    objectName: "bubbleText"
                    wrapMode: Text.Wrap
                    lineHeight: 1.3
                }
            }
        }
    }
}
