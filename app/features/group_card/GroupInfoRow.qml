import QtQuick
import Vantorell.Ui

// A row of a group's information card: the label, an optional grey value (one line, cut with
// an ellipsis) and a chevron; the whole row is tappable unless disabled.
Rectangle {
    id: row

    property string label
    property string value
    property bool busy: false

    signal activated()

    width: parent ? parent.width : 0
    height: 112 * Rpx.unit
    color: hover.hovered && row.enabled ? Theme.surfaceSubtle : Theme.surface
    opacity: row.enabled ? 1 : 0.6

    Accessible.role: Accessible.Button
    Accessible.name: row.label

    Text {
        id: labelText

        objectName: "infoRowLabel"
        anchors.left: parent.left
        anchors.leftMargin: 30 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width * 0.6)
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTitle, Rpx.unit, DesktopFlags.features)
        color: Theme.textBody
    }

    CircularSpinner {
        anchors.right: chevronIcon.left
        anchors.rightMargin: 8 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        visible: row.busy
    }

    Text {
        anchors.left: labelText.right
        anchors.leftMargin: 24 * Rpx.unit
        anchors.right: chevronIcon.left
        anchors.rightMargin: 8 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.busy
        text: row.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignRight
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeLarge, Rpx.unit, DesktopFlags.features)
        color: Theme.textSecondary
    }

    KitIcon {
        id: chevronIcon

        anchors.right: parent.right
        anchors.rightMargin: 24 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        name: "chevronRight"
        size: 36 * Rpx.unit
        color: Theme.textHint
    }

    HoverHandler {
        id: hover

        cursorShape: row.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    TapHandler {
        onTapped: row.activated()
    }
}
