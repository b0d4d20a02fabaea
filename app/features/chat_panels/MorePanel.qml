pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.ChatPanels

// The more panel under the composer's row: four tiles to a row, shrunk to fit the panel's
// height; the contact card picker opens from it as a sheet.
Rectangle {
    id: panel

    required property MorePanelController controller
    // Design unit, no larger than on a 750-wide window so desktop panels keep their size.
    property real unit: Math.min(Rpx.unit, 1)
    property real windowWidth: Window.width > 0 ? Window.width : 750 * unit
    property real windowHeight: Window.height > 0 ? Window.height : 800

    readonly property int rows: Math.ceil(controller.entries.count / 4)
    readonly property real scale: Math.min(1, height / ((157 * rows + 56 * (rows - 1) + 100) * unit))
    readonly property real tileWidth: Math.min((windowWidth - 240 * unit) / 4, 160 * unit)
    readonly property real box: 110 * scale * unit
    readonly property real columnGap: 60 * unit

    objectName: "morePanel"
    implicitHeight: Math.min(560 * unit, windowHeight * 0.4)
    color: Theme.surfaceMuted

    Flickable {
        anchors.fill: parent
        contentHeight: grid.height + 100 * panel.scale * panel.unit
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Grid {
            id: grid

            x: 30 * panel.unit
            y: 50 * panel.scale * panel.unit
            columns: 4
            columnSpacing: panel.columnGap
            rowSpacing: 56 * panel.scale * panel.unit

            Repeater {
                model: panel.controller.entries

                delegate: Item {
                    id: tile

                    required property string key
                    required property string label
                    required property string icon

                    objectName: "moreTile_" + key
                    width: panel.tileWidth
                    height: panel.box + panel.box * 10 / 110 + labelText.implicitHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: label

                    Rectangle {
                        id: iconBox

                        anchors.horizontalCenter: parent.horizontalCenter
                        width: panel.box
                        height: panel.box
                        radius: panel.box * 18 / 110
                        color: tileHover.hovered ? Theme.surfacePressed : Theme.surface

                        KitIcon {
                            anchors.centerIn: parent
                            path: PanelPaths.forEntry(tile.icon)
                            size: panel.box * 56 / 110
                            lineWidth: 1.7
                            color: Theme.textBody
                        }
                    }
                    Text {
                        id: labelText

                        anchors.top: iconBox.bottom
                        anchors.topMargin: panel.box * 10 / 110
                        // The whole column pitch, centred under the tile: on a narrow window
                        // the tiles are narrower than their labels.
                        x: -panel.columnGap / 2
                        width: parent.width + panel.columnGap
                        horizontalAlignment: Text.AlignHCenter
                        text: tile.label
                        textFormat: Text.PlainText
                        // A long translation takes a second line, broken between words.
                        wrapMode: Text.WordWrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        color: Theme.textMuted
                        font.pixelSize: Math.max(10, 26 * panel.scale * panel.unit)
                    }
                    HoverHandler {
                        id: tileHover

                        cursorShape: Qt.PointingHandCursor
                    }
                    TapHandler {
                        onTapped: panel.controller.activate(tile.key)
                    }
                }
            }
        }
    }

    Component {
        id: pickerSheet

        ContactCardPickerSheet {
            unit: panel.unit
            windowHeight: panel.windowHeight
        }
    }

    Connections {
        target: panel.controller

        function onPickerChanged() {
            const picker = panel.controller.picker
            if (!picker)
                return
            Dialogs.showAppSheet(panel, pickerSheet, Theme.surface,
                                 { isScrollControlled: true, topRadius: 12,
                                   properties: { controller: picker } })
                .then(function(result) {
                    // Dismissed by the barrier or the back key: nothing chosen.
                    if (result === undefined && panel.controller.picker === picker)
                        picker.cancel()
                })
        }
    }
}
