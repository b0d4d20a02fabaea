import QtQuick
import Vantorell.Ui

// One tile of the member grid or the peer card: a 100-unit picture over a one-line caption,
// or, for an action, a dashed outline around a plus or minus.
Item {
    id: tile

    // The model's roles.
    required property int index
    required property string kind
    required property string caption
    required property string avatar
    required property string label
    required property bool action

    signal activated(int row)

    width: 138 * Rpx.unit
    height: 158 * Rpx.unit

    Accessible.role: tile.action ? Accessible.Button : Accessible.StaticText
    Accessible.name: tile.action ? tile.label : tile.caption

    Item {
        id: picture

        anchors.horizontalCenter: parent.horizontalCenter
        width: 100 * Rpx.unit
        height: width

        ContactAvatar {
            visible: !tile.action
            avatarUrl: tile.avatar
            sizeRpx: 100
        }

        // Dashes of 5 px with gaps of 4 px around a rounded outline.
        Canvas {
            anchors.fill: parent
            visible: tile.action
            onWidthChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.strokeStyle = Theme.textHint
                ctx.lineWidth = 1
                ctx.setLineDash([5, 4])
                const r = 6
                const w = width - 1
                const h = height - 1
                ctx.beginPath()
                ctx.roundedRect(0.5, 0.5, w, h, r, r)
                ctx.stroke()
            }
        }

        KitIcon {
            anchors.centerIn: parent
            visible: tile.action
            size: 46 * Rpx.unit
            color: Theme.textSecondary
            path: tile.kind === "remove" ? "M5 12h14" : "M12 5v14M5 12h14"
        }
    }

    Text {
        anchors.top: picture.bottom
        anchors.topMargin: 8 * Rpx.unit
        width: parent.width
        visible: tile.caption !== ""
        text: tile.caption
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeFootnote, Rpx.unit, DesktopFlags.features)
        color: Theme.textSecondary
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        onTapped: tile.activated(tile.index)
    }
}
