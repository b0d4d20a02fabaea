import QtQuick
import Vantorell.Ui

// A member on the stage: the avatar with its badges and, under it, the name on one line.
Item {
    id: tile

    property string userId
    property string name
    property string avatarUrl
    property bool speaking: false
    property bool inCall: true
    property bool micOn: false
    property bool sharing: false
    property bool desktop: false
    property real unit: 1
    // In pixels.
    property real avatarSize: desktop ? 84 : 150 * unit

    objectName: "group-call-member-" + userId
    implicitWidth: Math.max(avatarSize, 1)
    implicitHeight: column.implicitHeight

    Column {
        id: column

        anchors.centerIn: parent
        spacing: tile.desktop ? 8 : 14 * tile.unit

        GroupCallAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            avatarUrl: tile.avatarUrl
            size: tile.avatarSize
            desktop: tile.desktop
            unit: tile.unit
            speaking: tile.speaking
            inCall: tile.inCall
            micOn: tile.micOn
            sharing: tile.sharing
        }
        Text {
            objectName: "groupCallTileName"
            width: Math.max(tile.width, tile.avatarSize)
            horizontalAlignment: Text.AlignHCenter
            text: tile.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            color: Theme.callText
            font.pixelSize: tile.desktop ? Theme.fontSizeFootnote
                                         : Theme.rpxFontSizeFootnote * tile.unit
        }
    }
}
