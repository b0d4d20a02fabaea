import QtQuick
import Vantorell.Ui

// A row of the member-management block (and of the friend data list): label, an optional
// value at the right and an optional chevron.
Rectangle {
    id: row

    property string label
    property color labelColor: Theme.textBody
    property string value
    property color valueColor: Theme.textSecondary
    property bool chevron: false
    property real valueMaxWidth: 375 * Rpx.unit

    signal activated()

    width: parent ? parent.width : 0
    height: 100 * Rpx.unit
    color: hover.hovered && chevron ? Theme.surfaceSubtle : Theme.surface

    Text {
        id: labelText

        anchors.left: parent.left
        anchors.leftMargin: 30 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        text: row.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, Rpx.unit, DesktopFlags.features)
        color: row.labelColor
    }

    Text {
        anchors.right: chevronIcon.visible ? chevronIcon.left : parent.right
        anchors.rightMargin: chevronIcon.visible ? 8 * Rpx.unit : 30 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.valueMaxWidth,
                        row.width - labelText.width - 120 * Rpx.unit)
        text: row.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignRight
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, Rpx.unit, DesktopFlags.features)
        color: row.valueColor
    }

    KitIcon {
        id: chevronIcon

        anchors.right: parent.right
        anchors.rightMargin: 24 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        visible: row.chevron
        name: "chevronRight"
        size: 36 * Rpx.unit
        color: Theme.textHint
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 30 * Rpx.unit
        anchors.right: parent.right
        height: 0.5
        color: Theme.divider
    }

    HoverHandler {
        id: hover

        cursorShape: row.chevron ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    TapHandler {
        enabled: row.chevron
        onTapped: row.activated()
    }
}
