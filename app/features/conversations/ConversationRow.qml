import QtQuick
import Vantorell.Ui

// One item of the conversation list: a conversation's tile (picture with its online dot,
// name, second line of draft or mention prefix and then the preview or the live group-call
// label, time and badge), or the fold row that ends the list while the pinned block folds.
// A reused delegate can be either. A list builds many of these, so the parts few rows show
// (the fold row, the badge, the prefix, the call icon) are made on first use, and the
// pointer is handled once by the list, which tells the row its hover and press.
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

    Loader {
        anchors.fill: parent
        z: 1
        active: row.fold
        visible: row.fold
        sourceComponent: FoldPinnedRow {
            expanded: row.expanded
            pressed: row.overlay === 2
            unit: row.unit
        }
    }

    ContactAvatar {
        id: picture

        x: 30 * row.unit
        y: 20 * row.unit
        visible: !row.fold
        avatarUrl: row.fold ? "" : row.avatar
        circular: row.circleAvatar
        showOnline: row.online
        sizePx: 80 * row.unit
        unit: row.unit
    }

    // Time and badge, right-aligned.
    Column {
        id: side

        anchors.right: parent.right
        anchors.rightMargin: 30 * row.unit
        y: 20 * row.unit
        spacing: 6 * row.unit
        visible: !row.fold

        Text {
            objectName: "tileTime"
            anchors.right: parent.right
            text: row.time
            textFormat: Text.PlainText
            color: Theme.textHint
            font.pixelSize: Theme.rpxFontSizeSmall * row.unit
        }

        Item {
            anchors.right: parent.right
            width: Math.max(badgeView.width, 34 * row.unit)
            height: row.badge === 1 ? 30 * row.unit : 36 * row.unit

            Loader {
                id: badgeView

                anchors.right: parent.right
                anchors.rightMargin: row.badge === 2 || row.badge === 3 ? 4 * row.unit : 0
                anchors.verticalCenter: parent.verticalCenter
                active: row.badge > 0
                sourceComponent: row.badge === 1 ? muted : row.badge === 4 ? pill : dot
            }
        }
    }

    // Muted, nothing unread.
    Component {
        id: muted

        Image {
            objectName: "tileMuted"
            width: 30 * row.unit
            height: width
            sourceSize.width: width
            sourceSize.height: height
            source: "assets/bell-off.svg"
        }
    }

    // Marked unread by hand (red) or unread while muted (grey).
    Component {
        id: dot

        Rectangle {
            objectName: "tileDot"
            width: (row.badge === 2 ? 20 : 16) * row.unit
            height: width
            radius: width / 2
            color: row.badge === 2 ? Theme.danger : Theme.controlBorder
        }
    }

    Component {
        id: pill

        Rectangle {
            objectName: "tileCount"
            height: 36 * row.unit
            width: Math.max(height, count.implicitWidth + 16 * row.unit)
            radius: 18 * row.unit
            color: Theme.danger

            Text {
                id: count

                anchors.centerIn: parent
                text: row.countText
                textFormat: Text.PlainText
                color: Theme.textInverse
                font.pixelSize: Theme.rpxFontSizeSmall * row.unit
            }
        }
    }

    Column {
        x: picture.x + picture.width + 26 * row.unit
        y: 20 * row.unit + (86 * row.unit - height) / 2
        width: side.x - 16 * row.unit - x
        spacing: 6 * row.unit
        visible: !row.fold

        Text {
            objectName: "tileName"
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.rpxFontSizeItem * row.unit
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Row {
            width: parent.width
            spacing: 8 * row.unit

            Loader {
                id: prefixText

                anchors.verticalCenter: parent.verticalCenter
                active: row.prefix.length > 0
                visible: active
                sourceComponent: Text {
                    objectName: "tilePrefix"
                    // A long translated prefix leaves room for what follows it.
                    width: Math.min(implicitWidth, prefixText.parent.width * 0.6)
                    elide: Text.ElideRight
                    text: row.prefix
                    textFormat: Text.PlainText
                    color: Theme.danger
                    font.pixelSize: 25 * row.unit
                }
            }

            Loader {
                id: callIcon

                anchors.verticalCenter: parent.verticalCenter
                active: row.liveCall.length > 0
                visible: active
                sourceComponent: Image {
                    width: 26 * row.unit
                    height: width
                    sourceSize.width: width
                    sourceSize.height: height
                    source: "assets/call.svg"
                }
            }

            Text {
                objectName: row.liveCall.length > 0 ? "tileLiveCall" : "tilePreview"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (prefixText.active ? prefixText.width + parent.spacing : 0)
                       - (callIcon.active ? callIcon.width + parent.spacing : 0)
                text: row.liveCall.length > 0 ? row.liveCall : row.preview
                textFormat: Text.PlainText
                color: row.liveCall.length > 0 ? Theme.accentText : Theme.textSecondary
                font.pixelSize: 27 * row.unit
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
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
}
