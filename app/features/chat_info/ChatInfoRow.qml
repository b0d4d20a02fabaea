import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui

// A row of an information card: the label, then an optional value and a chevron, the whole
// row tappable; or, as a switch row, the label and a switch.
Rectangle {
    id: row

    property string label
    property string value
    property bool switchRow: false
    property bool checked: false
    property bool divider: true
    property bool busy: false

    signal activated()
    signal toggled(bool on)

    width: parent ? parent.width : 0
    height: 112 * Rpx.unit
    color: hover.hovered && !row.switchRow && !row.busy ? Theme.surfaceSubtle : Theme.surface
    opacity: row.busy ? 0.6 : 1

    Text {
        id: labelText

        objectName: "infoRowLabel"
        anchors.left: parent.left
        anchors.leftMargin: 30 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, row.width - 200 * Rpx.unit)
        text: row.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeTitle, Rpx.unit, DesktopFlags.features)
        color: Theme.textBody
    }

    Text {
        anchors.right: chevron.left
        anchors.rightMargin: 8 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, Math.min(implicitWidth, row.width - labelText.width - 140 * Rpx.unit))
        visible: !row.switchRow && row.value !== ""
        text: row.value
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignRight
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeLarge, Rpx.unit, DesktopFlags.features)
        color: Theme.textSecondary
    }

    KitIcon {
        id: chevron

        anchors.right: parent.right
        anchors.rightMargin: 24 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        visible: !row.switchRow
        name: "chevronRight"
        size: 36 * Rpx.unit
        color: Theme.textHint
    }

    Switch {
        id: toggle

        anchors.right: parent.right
        anchors.rightMargin: 24 * Rpx.unit
        anchors.verticalCenter: parent.verticalCenter
        visible: row.switchRow
        checked: row.checked
        onToggled: row.toggled(toggle.checked)
    }

    // The stored row decides what shows: the switch follows it whenever it changes.
    onCheckedChanged: toggle.checked = row.checked

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: 30 * Rpx.unit
        anchors.right: parent.right
        height: 0.5
        visible: row.divider
        color: Theme.dividerStrong
    }

    HoverHandler {
        id: hover

        cursorShape: row.switchRow ? Qt.ArrowCursor : Qt.PointingHandCursor
    }

    TapHandler {
        enabled: !row.switchRow && !row.busy
        onTapped: row.activated()
    }
}
