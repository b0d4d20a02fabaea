import QtQuick
import Vantorell.Ui
import Vantorell.Conversations

// One item of the conversation list: a conversation's tile (picture with its online dot,
// name, second line of draft or mention prefix and then the preview or the live group-call
// label, time and badge), or the fold row that ends the list while the pinned block folds.
// A reused delegate can be either. The frame places, sizes and fills the parts handed over
// here and makes the parts few rows show on first use, so a row evaluates no binding of its
// own; the pointer is handled once by the list, which tells the row its hover and press.
ConversationRowFrame {
    // Under every other part, whichever order the parts are handed over in.
    parts.background: Rectangle {
        objectName: "rowBackground"
        z: -1
    }

    // The picture's placeholder, under the picture until it shows.
    parts.placeholder: Rectangle {
        objectName: "avatarPlaceholder"
        color: Theme.pageBackground
    }

    // Through the shared image cache.
    parts.picture: Image {
        objectName: "avatarPicture"
        asynchronous: true
        visible: false
    }

    parts.title: Text {
        objectName: "tileName"
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    parts.subtitle: Text {
        objectName: "tilePreview"
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    parts.corner: Text {
        objectName: "tileTime"
        textFormat: Text.PlainText
    }

    parts.divider: Rectangle {
        objectName: "rowDivider"
    }
}
