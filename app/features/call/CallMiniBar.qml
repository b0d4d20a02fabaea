import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The pill of a one-to-one call that runs in the call window: the peer, the call's time or
// state, "return to call" and the hang-up. A tap brings the call window in front again. It
// stands at the bottom of the window beside the rail, clear of the list's search box and the
// chat's header, and can be dragged anywhere inside the window.
Item {
    id: bar

    required property CallMiniBarView controller

    readonly property real margin: 12
    // Beside the desktop frame's rail (60 wide), over the foot of the conversation list.
    readonly property real home: DesktopFlags.frameCount > 0 ? 60 + margin : margin

    Item {
        id: pill

        objectName: "callMiniBar"
        visible: bar.controller.shown
        width: Math.min(276, bar.width - bar.home - bar.margin)
        height: 52
        x: bar.home
        y: bar.height - height - bar.margin

        ElevationShadow {
            anchors.fill: parent
            radius: box.radius
            elevation: 6
        }

        Rectangle {
            id: box

            anchors.fill: parent
            radius: height / 2
            color: Theme.callBackground
        }

        MouseArea {
            objectName: "callMiniBarReturn"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            drag.target: pill
            drag.minimumX: 0
            drag.maximumX: bar.width - pill.width
            drag.minimumY: 0
            drag.maximumY: bar.height - pill.height
            onClicked: bar.controller.reopen()
        }

        Row {
            id: row

            x: 8
            width: pill.width - 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10

            Rectangle {
                id: phone

                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: width / 2
                color: Theme.callAnswer

                KitIcon {
                    anchors.centerIn: parent
                    name: bar.controller.video ? "camera" : "call"
                    size: parent.width * 0.55
                    color: Theme.callIcon
                }
            }

            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - phone.width - hangup.width - 2 * row.spacing

                Item {
                    width: parent.width
                    height: title.implicitHeight

                    Text {
                        id: title

                        objectName: "callMiniBarTitle"
                        width: parent.width - back.implicitWidth - row.spacing
                        text: bar.controller.displayName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.callText
                        font.pixelSize: Theme.fontSizeBody
                        font.weight: Font.Medium
                    }
                    Text {
                        id: back

                        anchors.right: parent.right
                        anchors.baseline: title.baseline
                        text: I18n.t("group.callReturn")
                        textFormat: Text.PlainText
                        color: Theme.linkOnDark
                        font.pixelSize: Theme.fontSizeFootnote
                    }
                }
                Text {
                    objectName: "callMiniBarStatus"
                    width: parent.width
                    text: bar.controller.talking ? bar.controller.durationText
                                                 : bar.controller.statusText
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.callTextDim
                    font.pixelSize: Theme.fontSizeFootnote
                }
            }

            Rectangle {
                id: hangup

                objectName: "callMiniBarHangup"
                anchors.verticalCenter: parent.verticalCenter
                width: 36
                height: 36
                radius: width / 2
                color: Theme.callHangup

                KitIcon {
                    anchors.centerIn: parent
                    name: "callEnd"
                    size: parent.width * 0.55
                    color: Theme.callIcon
                }

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.controller.hangup()
                }
            }
        }
    }
}
