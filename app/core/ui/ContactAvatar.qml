import QtQuick
import Vantorell.Ui

// A user's or group's picture through the image cache, with its placeholder while there is
// none or it failed, rounded corners or a circle, and an optional online dot. The box is
// 6 layout units larger than the picture so the dot can overlap its corner.
Item {
    id: avatar

    property string avatarUrl
    property bool circular: false
    property bool showOnline: false
    property real sizeRpx: 90
    // Edge in logical pixels; when 0 or more it replaces sizeRpx.
    property real sizePx: -1
    // Corner radius in layout units when not circular; below 0 means 10.
    property real cornerRpx: -1
    property string placeholderIcon: "person"
    // The layout unit; a list row passes its own so that no row item attaches one.
    property real unit: Rpx.unit

    readonly property real edge: sizePx >= 0 ? sizePx : sizeRpx * avatar.unit
    readonly property real corner: circular ? edge : (cornerRpx >= 0 ? cornerRpx : 10) * avatar.unit
    readonly property bool pictureShown: picture.status === Image.Ready

    implicitWidth: edge + 6 * avatar.unit
    implicitHeight: edge + 6 * avatar.unit
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        id: placeholder

        objectName: "avatarPlaceholder"
        width: avatar.edge
        height: avatar.edge
        radius: Math.min(avatar.corner, avatar.edge / 2)
        color: Theme.pageBackground
        visible: !avatar.pictureShown

        KitIcon {
            anchors.centerIn: parent
            name: avatar.placeholderIcon
            size: avatar.edge * 0.6
            color: Theme.textSecondary
        }
    }

    Image {
        id: picture

        objectName: "avatarPicture"
        width: avatar.edge
        height: avatar.edge
        // Cut and rounded off the GUI thread, at twice the edge so it stays sharp on dense
        // screens (a Screen attachment per avatar costs too much in long lists).
        // No call for the many rows without a picture: a call from QML costs a row more
        // than the test.
        source: avatar.avatarUrl === "" ? ""
                : NetImage.rounded(avatar.avatarUrl, avatar.edge > 0 ? avatar.corner / avatar.edge : 0)
        sourceSize.width: Math.ceil(avatar.edge * 2)
        sourceSize.height: Math.ceil(avatar.edge * 2)
        asynchronous: true
        visible: avatar.pictureShown
    }

    Rectangle {
        objectName: "onlineDot"
        visible: avatar.showOnline
        width: 20 * avatar.unit
        height: 20 * avatar.unit
        radius: width / 2
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: Theme.positive
        border.width: 1.5
        border.color: Theme.surface
    }
}
