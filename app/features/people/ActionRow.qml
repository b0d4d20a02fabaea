import QtQuick
import Vantorell.Ui

// One action of a profile card: an icon and a label centred in link blue on a white row.
Rectangle {
    id: row

    property string icon
    property bool glyph: false // drawn by PeopleGlyph instead of the kit
    property string label
    property bool last: false
    property bool busy: false
    // The icon and label: what a menu opened by the row sits under.
    readonly property alias content: content

    signal activated()

    width: parent ? parent.width : 0
    height: 104 * Rpx.unit
    color: hover.hovered ? Theme.surfaceSubtle : Theme.surface
    opacity: busy ? 0.5 : 1

    Row {
        id: content

        anchors.centerIn: parent
        spacing: 12 * Rpx.unit

        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !row.glyph
            name: row.icon
            size: 38 * Rpx.unit
            color: Theme.link
        }

        PeopleGlyph {
            anchors.verticalCenter: parent.verticalCenter
            visible: row.glyph
            name: row.icon
            size: 38 * Rpx.unit
            color: Theme.link
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSubhead, Rpx.unit, DesktopFlags.features)
            color: Theme.link
        }
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 0.5
        color: Theme.divider
        visible: !row.last
    }

    HoverHandler {
        id: hover

        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        enabled: !row.busy
        onTapped: row.activated()
    }
}
