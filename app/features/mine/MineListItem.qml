import QtQuick
import QtQuick.Window
import QtQuick.Layouts
import Vantorell.Ui

// One white row of the me tab's lists, 96 units high: an optional icon, the title, an
// optional value at the right, the trailing controls given as children, and a chevron when
// the row is tappable and asks for one. A row that is not tappable reacts to nothing.
Rectangle {
    id: row

    property string title
    property string icon
    property color iconColor: Theme.icon
    property string value
    property bool arrow: false
    property bool tappable: false
    // Set by the list around it.
    property bool divided: false
    property real dividerIndent: 0
    // The group that draws the lines; told when this row shows or hides.
    property MineList list: null
    default property alias trailing: trailingRow.data

    readonly property real u: Rpx.unit
    readonly property bool showArrow: arrow && tappable
    // On the desktop the texts take the theme's desktop type scale, like the rest of the
    // frame around them; the phone layouts keep the design units.
    readonly property bool desktopType: DesktopFlags.features && Window.width >= 900
    readonly property real titleSize: desktopType ? Theme.fontSizeLarge
                                                  : Theme.rpxFontSizeLarge * u

    signal tapped()

    onVisibleChanged: if (list) list.relayout()

    width: parent ? parent.width : 0
    height: 96 * u
    color: tap.pressed && row.tappable ? Theme.surfacePressed : Theme.surface

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 30 * row.u
        anchors.rightMargin: 30 * row.u
        spacing: 0

        KitIcon {
            objectName: "mineRowIcon"
            visible: row.icon.length > 0
            name: row.icon
            size: 50 * row.u
            color: row.iconColor
            Layout.rightMargin: 24 * row.u
        }

        Text {
            objectName: "mineRowTitle"
            Layout.fillWidth: true
            // The title keeps its whole name before the value does, up to most of the row.
            Layout.minimumWidth: Math.min(implicitWidth, row.width * 0.7)
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: row.titleSize
            color: Theme.text
        }

        Text {
            objectName: "mineRowValue"
            visible: row.value.length > 0
            Layout.maximumWidth: 420 * row.u
            text: row.value
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignRight
            font.pixelSize: row.desktopType ? Theme.fontSizeBody : Theme.rpxFontSizeBody * row.u
            color: Theme.textSecondary
        }

        Row {
            id: trailingRow

            visible: children.length > 0
            spacing: 12 * row.u
        }

        KitIcon {
            objectName: "mineRowArrow"
            visible: row.showArrow
            name: "chevronRight"
            size: 36 * row.u
            color: Theme.textHint
            Layout.leftMargin: row.value.length > 0 || trailingRow.children.length > 0 ? 12 * row.u : 0
        }
    }

    Rectangle {
        objectName: "mineRowDivider"
        visible: row.divided
        anchors.bottom: parent.bottom
        x: row.dividerIndent * row.u
        width: parent.width - x
        // Half a pixel only where the screen can show it.
        height: Math.max(Theme.dividerThickness, 1 / Screen.devicePixelRatio)
        color: Theme.dividerStrong
    }

    TapHandler {
        id: tap

        enabled: row.tappable
        onTapped: row.tapped()
    }

    HoverHandler {
        enabled: row.tappable
        cursorShape: Qt.PointingHandCursor
    }
}
