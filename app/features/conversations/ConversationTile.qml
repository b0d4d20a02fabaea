import QtQuick
import QtQuick.Window
import Vantorell.Ui

// One conversation row: picture with its online dot, name, second line (draft or mention
// prefix, then the preview or the live group-call label), time and badge. Holds no state:
// a tap and a menu request go to the signals.
Rectangle {
    id: tile

    property string name
    property string avatar
    property bool online: false
    property string prefix
    property string preview
    property string liveCall
    property string time
    // 0 none, 1 muted, 2 red dot, 3 grey dot, 4 count.
    property int badge: 0
    property string countText
    property bool pinned: false

    property bool selected: false
    property bool circleAvatar: false
    property real unit: 1
    // Right click on the desktop, a long press elsewhere.
    property bool desktop: false

    signal tapped()
    // The global position of the pointer.
    signal menuRequested(point position)

    implicitHeight: 126 * unit
    color: pinned || selected ? Theme.surfaceMuted : Theme.surface

    Rectangle {
        anchors.fill: parent
        color: tap.pressed || menuTap.pressed ? Theme.hoverOverlay
                                              : hover.hovered && tile.desktop ? Theme.hoverOverlayFaint
                                                                              : "transparent"
    }

    ContactAvatar {
        id: picture

        x: 30 * tile.unit
        y: 20 * tile.unit
        avatarUrl: tile.avatar
        circular: tile.circleAvatar
        showOnline: tile.online
        sizePx: 80 * tile.unit
    }

    // Time and badge, right-aligned.
    Column {
        id: side

        anchors.right: parent.right
        anchors.rightMargin: 30 * tile.unit
        y: 20 * tile.unit
        spacing: 6 * tile.unit

        Text {
            objectName: "tileTime"
            anchors.right: parent.right
            text: tile.time
            textFormat: Text.PlainText
            color: Theme.textHint
            font.pixelSize: Theme.rpxFontSizeSmall * tile.unit
        }

        Item {
            anchors.right: parent.right
            width: Math.max(pill.visible ? pill.width : 0, 34 * tile.unit)
            height: tile.badge === 1 ? 30 * tile.unit : 36 * tile.unit

            // Muted, nothing unread.
            Image {
                objectName: "tileMuted"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.badge === 1
                width: 30 * tile.unit
                height: width
                sourceSize.width: width
                sourceSize.height: height
                source: "assets/bell-off.svg"
            }

            // Marked unread by hand (red) or unread while muted (grey).
            Rectangle {
                objectName: "tileDot"
                anchors.right: parent.right
                anchors.rightMargin: 4 * tile.unit
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.badge === 2 || tile.badge === 3
                width: (tile.badge === 2 ? 20 : 16) * tile.unit
                height: width
                radius: width / 2
                color: tile.badge === 2 ? Theme.danger : Theme.controlBorder
            }

            Rectangle {
                id: pill

                objectName: "tileCount"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: tile.badge === 4
                height: 36 * tile.unit
                width: Math.max(height, count.implicitWidth + 16 * tile.unit)
                radius: 18 * tile.unit
                color: Theme.danger

                Text {
                    id: count

                    anchors.centerIn: parent
                    text: tile.countText
                    textFormat: Text.PlainText
                    color: Theme.textInverse
                    font.pixelSize: Theme.rpxFontSizeSmall * tile.unit
                }
            }
        }
    }

    Column {
        x: picture.x + picture.width + 26 * tile.unit
        y: 20 * tile.unit + (86 * tile.unit - height) / 2
        width: side.x - 16 * tile.unit - x
        spacing: 6 * tile.unit

        Text {
            objectName: "tileName"
            width: parent.width
            text: tile.name
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.rpxFontSizeItem * tile.unit
            maximumLineCount: 1
            elide: Text.ElideRight
        }

        Row {
            width: parent.width
            spacing: 8 * tile.unit

            Text {
                id: prefixText

                objectName: "tilePrefix"
                visible: tile.prefix.length > 0
                anchors.verticalCenter: parent.verticalCenter
                // A long translated prefix leaves room for what follows it.
                width: Math.min(implicitWidth, parent.width * 0.6)
                elide: Text.ElideRight
                text: tile.prefix
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: 25 * tile.unit
            }

            Image {
                id: callIcon

                visible: tile.liveCall.length > 0
                anchors.verticalCenter: parent.verticalCenter
                width: 26 * tile.unit
                height: width
                sourceSize.width: width
                sourceSize.height: height
                source: "assets/call.svg"
            }

            Text {
                objectName: tile.liveCall.length > 0 ? "tileLiveCall" : "tilePreview"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (prefixText.visible ? prefixText.width + parent.spacing : 0)
                       - (callIcon.visible ? callIcon.width + parent.spacing : 0)
                text: tile.liveCall.length > 0 ? tile.liveCall : tile.preview
                textFormat: Text.PlainText
                color: tile.liveCall.length > 0 ? Theme.accentText : Theme.textSecondary
                font.pixelSize: 27 * tile.unit
                maximumLineCount: 1
                elide: Text.ElideRight
            }
        }
    }

    // The divider, indented past the picture.
    Rectangle {
        anchors.bottom: parent.bottom
        x: 142 * tile.unit
        width: parent.width - x
        // Half a pixel where the screen has it, else one.
        height: Math.max(0.5, 1 / Screen.devicePixelRatio)
        color: Theme.dividerStrong
    }

    HoverHandler {
        id: hover
    }

    TapHandler {
        id: tap

        acceptedButtons: Qt.LeftButton
        onTapped: tile.tapped()
        onLongPressed: {
            if (!tile.desktop)
                tile.menuRequested(tile.mapToGlobal(point.position))
        }
    }

    TapHandler {
        id: menuTap

        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => tile.menuRequested(tile.mapToGlobal(eventPoint.position))
    }
}
