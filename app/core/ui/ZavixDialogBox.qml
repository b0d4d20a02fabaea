pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import QtQuick.Window
import Vantorell.Ui

// A centred dialog: a white panel 600 units wide (measured against a layout of at most 500 on
// the desktop) holding its content and, when there are actions, a hairline and a row of equal
// action cells. An action with a tap callback runs it and stays open; one without closes the
// dialog with its result.
KitPopup {
    id: box

    default property alias content: body.data
    property list<ZavixDialogAction> actions

    readonly property real unit: scale.unit
    readonly property real maxPanelHeight: parent ? parent.height - 160 * unit : 1e9

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0
    leftMargin: 75 * unit
    rightMargin: 75 * unit
    topMargin: 80 * unit
    bottomMargin: 80 * unit

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InCubic }
    }

    contentItem: DesktopOverlayScale {
        id: scale

        implicitWidth: panel.width
        implicitHeight: panel.height

        Rectangle {
            id: panel

            readonly property real u: Rpx.unit
            readonly property int count: box.actions.length

            objectName: "zavixDialogBox"
            width: 600 * u
            height: column.implicitHeight
            radius: 17 * u
            color: Theme.surface

            Column {
                id: column

                width: parent.width

                // The body scrolls when the panel would be taller than the window allows; the
                // actions below it always show.
                Flickable {
                    id: scroller

                    readonly property real footerHeight: panel.count > 0
                                                         ? hairline.height + actionRow.height : 0

                    objectName: "zavixDialogScroll"
                    width: parent.width
                    height: Math.min(body.implicitHeight,
                                     Math.max(0, box.maxPanelHeight - footerHeight))
                    contentWidth: width
                    contentHeight: body.implicitHeight
                    clip: contentHeight > height
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollIndicator.vertical: ScrollIndicator {}

                    Column {
                        id: body

                        width: scroller.width
                    }
                }

                // A hairline: half a pixel where the screen can show it, else one pixel.
                Rectangle {
                    id: hairline

                    objectName: "zavixDialogDivider"
                    visible: panel.count > 0
                    width: parent.width
                    height: Math.max(0.5, 1 / Screen.devicePixelRatio)
                    color: Theme.dividerStrong
                }

                Item {
                    id: actionRow

                    readonly property real cellWidth: panel.count > 0
                                                      ? (width - 0.5 * (panel.count - 1)) / panel.count : 0

                    objectName: "zavixDialogActions"
                    visible: panel.count > 0
                    width: parent.width
                    height: 104 * panel.u

                    Repeater {
                        model: box.actions

                        delegate: MouseArea {
                            id: cell

                            required property int index
                            required property ZavixDialogAction modelData
                            readonly property bool lit: pressed || containsMouse

                            objectName: "zavixDialogAction" + index
                            x: cell.index * (actionRow.cellWidth + 0.5)
                            width: actionRow.cellWidth
                            height: actionRow.height
                            hoverEnabled: true
                            cursorShape: Qt.PointingHandCursor

                            // The press tint, rounded only where the cell meets the panel's
                            // bottom corners.
                            Item {
                                anchors.fill: parent
                                visible: cell.lit

                                Rectangle {
                                    anchors.fill: parent
                                    radius: panel.radius
                                    color: cell.pressed ? Theme.pageBackground : Theme.surfaceMuted
                                }
                                Rectangle {
                                    width: parent.width
                                    height: panel.radius
                                    color: cell.pressed ? Theme.pageBackground : Theme.surfaceMuted
                                }
                                Rectangle {
                                    visible: cell.index > 0
                                    width: panel.radius
                                    height: parent.height
                                    color: cell.pressed ? Theme.pageBackground : Theme.surfaceMuted
                                }
                                Rectangle {
                                    visible: cell.index < panel.count - 1
                                    x: parent.width - width
                                    width: panel.radius
                                    height: parent.height
                                    color: cell.pressed ? Theme.pageBackground : Theme.surfaceMuted
                                }
                            }

                            Text {
                                anchors.fill: parent
                                anchors.leftMargin: 8 * panel.u
                                anchors.rightMargin: 8 * panel.u
                                text: cell.modelData.label
                                textFormat: Text.PlainText
                                horizontalAlignment: Text.AlignHCenter
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                color: cell.modelData.color
                                font.pixelSize: Theme.rpxFontSizeLarge * panel.u
                            }

                            onClicked: {
                                if (!cell.modelData.trigger())
                                    box.done(cell.modelData.result)
                            }
                        }
                    }

                    Repeater {
                        model: Math.max(0, panel.count - 1)

                        delegate: Rectangle {
                            id: divider

                            required property int index

                            x: (divider.index + 1) * actionRow.cellWidth + divider.index * 0.5
                            width: Math.max(0.5, 1 / Screen.devicePixelRatio)
                            height: actionRow.height
                            color: Theme.dividerStrong
                        }
                    }
                }
            }
        }
    }
}
