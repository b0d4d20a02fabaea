import QtQuick
import Vantorell.Ui

// One item of the conversation list: a conversation's tile (picture with its online dot,
// name, second line of draft or mention prefix and then the preview or the live group-call
// label, time and badge), or the fold row that ends the list while the pinned block folds.
// A reused delegate can be either. A list builds many of these, so the parts few rows show
// (the fold row, the online dot, the badge, the prefix, the call icon) are made on first
// use, and the pointer is handled once by the list, which tells the row its hover and press.
Rectangle {
    id: row

    required property string key
    required property bool fold
    required property bool expanded
    required property string name
    required property string avatar
    required property bool online
    required property string prefix
    required property string preview
    required property string liveCall
    required property string time
    // 0 none, 1 muted, 2 red dot, 3 grey dot, 4 count.
    required property int badge
    required property string countText
    required property bool pinned

    property bool selected: false
    property bool circleAvatar: false
    property bool desktop: false
    property real unit: 1
    // 0 plain, 1 under the pointer, 2 pressed.
    property int overlay: 0
    // The divider's thickness.
    property real hairline: 1

    objectName: fold ? "foldRow" : "conversationRow"
    implicitHeight: fold ? 96 * unit : 126 * unit
    color: {
        const base = pinned || selected ? Theme.surfaceMuted : Theme.surface
        if (overlay === 2)
            return Qt.tint(base, Theme.hoverOverlay)
        return overlay === 1 && desktop ? Qt.tint(base, Theme.hoverOverlayFaint) : base
    }

    // The parts few rows show are files loaded by their loader's source, built only where
    // they show: "" unloads, and a reused row keeps a part whose file stays the same. A part
    // finds its row as its loader's parent, so making one runs no handler of the row's.
    // The fold row's texts are empty and its badge is none, so the texts and the badge need
    // no visibility binding of their own: a binding less each in every row.

    // Placed by hand rather than by positioners, which cost a row more than the items they
    // place. The parts are declared last: items complete in reverse order of declaration, so
    // each part is in place before the texts beside it lay themselves out once.
    readonly property real textX: 30 * unit + avatarEdge + 6 * unit + 26 * unit
    readonly property real sideWidth: Math.max(timeText.implicitWidth, badgeView.width, 34 * unit)
    readonly property real textWidth: width - 30 * unit - sideWidth - 16 * unit - textX
    readonly property real lineHeight: Math.max(previewText.height,
                                                prefixText.visible ? prefixText.height : 0,
                                                callIcon.visible ? callIcon.height : 0)
    readonly property real lineY: nameText.y + nameText.height + 6 * unit

    // The picture through the shared image cache over its placeholder until it shows, laid
    // straight into the row: a wrapper item and its bindings less in every row.
    readonly property real avatarEdge: 80 * unit
    readonly property real avatarCorner: circleAvatar ? avatarEdge / 2 : 10 * unit

    Rectangle {
        objectName: "avatarPlaceholder"
        x: 30 * row.unit
        y: 20 * row.unit
        width: row.avatarEdge
        height: row.avatarEdge
        radius: row.avatarCorner
        color: Theme.pageBackground
        visible: !row.fold && picture.status !== Image.Ready

        KitIcon {
            anchors.centerIn: parent
            name: "person"
            size: row.avatarEdge * 0.6
            color: Theme.textSecondary
        }
    }

    Image {
        id: picture

        objectName: "avatarPicture"
        x: 30 * row.unit
        y: 20 * row.unit
        width: row.avatarEdge
        height: row.avatarEdge
        // Cut and rounded off the GUI thread, at twice the edge so it stays sharp on dense
        // screens; no call for the rows without a picture.
        source: row.fold || row.avatar === "" ? ""
                : NetImage.rounded(row.avatar, row.circleAvatar ? 1 : 10 * row.unit / row.avatarEdge)
        sourceSize.width: Math.ceil(row.avatarEdge * 2)
        sourceSize.height: Math.ceil(row.avatarEdge * 2)
        asynchronous: true
        visible: !row.fold && status === Image.Ready
    }

    // Made only for the rows that show it: an empty loader costs a row less than a hidden dot.
    Loader {
        x: 30 * row.unit + row.avatarEdge + 6 * row.unit - width
        y: 20 * row.unit + row.avatarEdge + 6 * row.unit - height
        source: row.online && !row.fold ? "TileOnline.qml" : ""
    }

    Text {
        id: nameText

        objectName: "tileName"
        x: row.textX
        y: 20 * row.unit + (86 * row.unit - (height + 6 * row.unit + row.lineHeight)) / 2
        width: row.textWidth
        text: row.name
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Theme.rpxFontSizeItem * row.unit
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    Text {
        id: previewText

        objectName: row.liveCall.length > 0 ? "tileLiveCall" : "tilePreview"
        x: callIcon.visible ? callIcon.x + callIcon.width + 8 * row.unit
           : prefixText.visible ? prefixText.x + prefixText.width + 8 * row.unit : row.textX
        y: row.lineY + (row.lineHeight - height) / 2
        width: row.textX + row.textWidth - x
        text: row.liveCall.length > 0 ? row.liveCall : row.preview
        textFormat: Text.PlainText
        color: row.liveCall.length > 0 ? Theme.accentText : Theme.textSecondary
        font.pixelSize: 27 * row.unit
        maximumLineCount: 1
        elide: Text.ElideRight
    }

    // The divider, indented past the picture.
    Rectangle {
        anchors.bottom: parent.bottom
        x: 142 * row.unit
        width: parent.width - x
        height: row.hairline
        visible: !row.fold
        color: Theme.dividerStrong
    }

    // Time and badge, right-aligned.
    Text {
        id: timeText

        objectName: "tileTime"
        x: row.width - 30 * row.unit - width
        y: 20 * row.unit
        text: row.time
        textFormat: Text.PlainText
        color: Theme.textHint
        font.pixelSize: Theme.rpxFontSizeSmall * row.unit
    }

    Loader {
        id: badgeView

        // The box under the time that the badge is centred in.
        readonly property real boxHeight: row.badge === 1 ? 30 * row.unit : 36 * row.unit

        x: row.width - 30 * row.unit - (row.badge === 2 || row.badge === 3 ? 4 * row.unit : 0) - width
        y: timeText.y + timeText.height + 6 * row.unit + (boxHeight - height) / 2
        source: row.badge === 1 ? "TileMuted.qml"
                : row.badge === 2 || row.badge === 3 ? "TileDot.qml"
                : row.badge === 4 ? "TileCount.qml" : ""
    }

    Loader {
        id: prefixText

        x: row.textX
        y: row.lineY + (row.lineHeight - height) / 2
        visible: item !== null
        source: row.prefix.length > 0 ? "TilePrefix.qml" : ""
    }

    Loader {
        id: callIcon

        x: prefixText.visible ? prefixText.x + prefixText.width + 8 * row.unit : row.textX
        y: row.lineY + (row.lineHeight - height) / 2
        visible: item !== null
        source: row.liveCall.length > 0 ? "TileCallIcon.qml" : ""
    }

    Loader {
        id: foldPart

        anchors.fill: parent
        z: 1
        source: row.fold ? "FoldPinnedRow.qml" : ""
    }
}
