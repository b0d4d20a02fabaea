import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// One row of the contact book: an entry with its coloured tile, a letter header, or a
// friend with the avatar. Rows are reused across kinds. The frame places, sizes and shades
// the parts handed over here and makes the parts only some kinds show on first use; the
// list handles the pointer for every row (a tap activates the row under it, the hover
// shades it). A letter header is the row's own background and text, so the many rows of a
// long book build no part for it.
ContactRowFrame {
    id: row

    // Under every other part, whichever order the parts are handed over in.
    parts.background: Rectangle {
        objectName: "rowBackground"
        z: -1
    }

    // A friend's picture through the shared image cache over its placeholder.
    parts.placeholder: Rectangle {
        objectName: "avatarPlaceholder"
        color: Theme.pageBackground
    }

    parts.picture: Image {
        objectName: "avatarPicture"
        asynchronous: true
        visible: false
    }

    // The entry's or friend's name, or the header's letter.
    parts.title: Text {
        objectName: "rowTitle"
        text: row.kind === ContactBookModel.Entry ? I18n.t(row.titleKey) : row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
    }

    parts.divider: Rectangle {
        objectName: "rowDivider"
    }
}
