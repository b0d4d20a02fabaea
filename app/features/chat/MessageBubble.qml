import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// One row of the message list: the time line above it, then either a centred system line
// (recalled or event) or the avatar, the sender's header, the bubble and the sending mark.
// The frame places, sizes and fills the parts handed over here from the row's message, so a
// text row evaluates no binding of its own; the parts few rows show and the bubbles of media
// and card kinds are made from their files where they show. The row has no pointer
// handlers of its own for the menu, the avatar and the link cursor: the list has one set
// for all its rows and asks the row under the point through `onMessage`, `onAvatar` and
// `linkAt`. The avatar's backdrop with its placeholder and the bubble's tail are drawn by
// the frame itself: rows are many, and items the dearest part.
MessageRowFrame {
    // The sender's picture, over the backdrop the frame draws. Through the shared cache: one
    // download per address, never one per row. Cropped to its box by its fill mode.
    parts.picture: Image {
        objectName: "avatar"
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 96
        sourceSize.height: 96
    }

    // The sender's name and the time over other people's bubbles.
    parts.title: Text {
        objectName: "senderLine"
        textFormat: Text.PlainText
        elide: Text.ElideRight
    }

    parts.corner: Text {
        objectName: "senderTime"
        textFormat: Text.PlainText
    }

    // A text bubble is drawn here; a media or card kind's bubble is made inside it and the
    // box takes its size, painting nothing of its own. With links, the text is markup built
    // from escaped pieces by the model.
    parts.bubble: Rectangle {
        objectName: "bubble"
    }

    parts.body: Text {
        objectName: "bubbleText"
        wrapMode: Text.Wrap
        lineHeight: 1.3
    }
}
