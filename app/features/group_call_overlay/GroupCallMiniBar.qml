import QtQuick
import Vantorell.Ui
import Vantorell.GroupCallOverlay

// The pill of the running group call while its page is closed: the group and the call's
// state, "return to call" once joined, and the hang-up. A tap goes back to the call's page;
// the pill can be dragged anywhere inside the window.
Item {
    id: bar

    required property GroupCallMiniBarController controller

    // Under the desktop frame the pages' layout unit is the frame's (a 420 wide design); the
    // pill keeps to the same unit, while the window bounds it.
    Rpx.scope: DesktopFlags.frameCount > 0
    Rpx.reportedWidth: 420

    readonly property real unit: Rpx.unit
    readonly property real statusBar: Rpx.statusBarHeight
    readonly property rect place: controller.pill
    // Contents follow the pill's height, but never past their desktop sizes.
    readonly property real titleSize: Math.min(Theme.rpxFontSizeBody * unit, Theme.fontSizeLarge)
    readonly property real statusSize: Math.min(Theme.rpxFontSizeSmall * unit,
                                                 Theme.fontSizeFootnote)
    readonly property real iconBox: Math.min(64 * unit, 40)

    // Under the desktop frame: the foot of the conversation list (the rail is 60 wide, the list
    // 300), where the one-to-one call's pill stands too.
    readonly property rect home: DesktopFlags.frameCount > 0
                                 ? Qt.rect(72, bar.height - 72 - 12,
                                           Math.min(276, bar.width - 84), 72)
                                 : Qt.rect(0, 0, 0, 0)

    function relayout() {
        // The layer sizes the bar before it hands over the controller.
        if (bar.controller) {
            bar.controller.setHome(bar.home)
            bar.controller.layout(bar.width, bar.height, bar.unit, bar.statusBar)
        }
    }

    onHomeChanged: relayout()
    onWidthChanged: relayout()
    onHeightChanged: relayout()
    onUnitChanged: relayout()
    Component.onCompleted: relayout()

    Item {
        id: pill

        objectName: "groupCallMiniBar"
        visible: bar.controller.shown
        x: bar.place.x
        y: bar.place.y
        width: bar.place.width
        height: bar.place.height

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
            objectName: "groupCallMiniBarReturn"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bar.controller.reopen()
        }

        // Moves the pill by each update's delta; taps stay with the areas above.
        DragHandler {
            id: drag

            property point last

            target: null
            // The way past the drag threshold counts too.
            onActiveChanged: {
                if (!drag.active)
                    return
                const now = drag.centroid.scenePosition
                const from = drag.centroid.scenePressPosition
                bar.controller.dragBy(now.x - from.x, now.y - from.y)
                drag.last = now
            }
            onCentroidChanged: {
                if (!drag.active)
                    return
                const now = drag.centroid.scenePosition
                bar.controller.dragBy(now.x - drag.last.x, now.y - drag.last.y)
                drag.last = now
            }
        }

        Row {
            id: row

            readonly property real side: pill.height / 2 - bar.iconBox / 2

            x: phone.visible ? row.side : pill.height / 2
            width: pill.width - row.x - row.side
            anchors.verticalCenter: parent.verticalCenter
            spacing: Math.min(20 * bar.unit, 12)

            // At the foot of the list the pill is as narrow as the list: the words keep the
            // room the phone mark would take.
            Rectangle {
                id: phone

                visible: bar.home.width === 0
                anchors.verticalCenter: parent.verticalCenter
                width: bar.iconBox
                height: bar.iconBox
                radius: width / 2
                color: Theme.callAnswer

                KitIcon {
                    anchors.centerIn: parent
                    name: "call"
                    size: parent.width * 0.55
                    color: Theme.callIcon
                }
            }

            // "Return to call" ends the title's line, so the status line (the count and the
            // time) keeps the column's whole width.
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: row.width - (phone.visible ? phone.width + row.spacing : 0) - hangup.width
                       - row.spacing

                Item {
                    width: parent.width
                    height: title.implicitHeight

                    Text {
                        id: title

                        objectName: "groupCallMiniBarTitle"
                        width: parent.width - (back.visible ? back.implicitWidth + row.spacing : 0)
                        text: bar.controller.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        color: Theme.callText
                        font.pixelSize: bar.titleSize
                        font.weight: Font.Medium
                    }
                    Text {
                        id: back

                        objectName: "groupCallMiniBarBack"
                        anchors.right: parent.right
                        anchors.baseline: title.baseline
                        visible: bar.controller.joined && bar.home.width === 0
                        text: I18n.t("group.callReturn")
                        textFormat: Text.PlainText
                        color: Theme.linkOnDark
                        font.pixelSize: bar.statusSize
                    }
                }
                Text {
                    objectName: "groupCallMiniBarStatus"
                    width: parent.width
                    text: bar.controller.status
                    textFormat: Text.PlainText
                    // As narrow as the list, the count and the time may take two lines.
                    wrapMode: bar.home.width > 0 ? Text.Wrap : Text.NoWrap
                    elide: Text.ElideRight
                    maximumLineCount: bar.home.width > 0 ? 2 : 1
                    color: Theme.callTextDim
                    font.pixelSize: bar.statusSize
                }
                // As narrow as the list, "return to call" takes a line of its own.
                Text {
                    objectName: "groupCallMiniBarBack"
                    visible: bar.controller.joined && bar.home.width > 0
                    width: parent.width
                    text: I18n.t("group.callReturn")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.linkOnDark
                    font.pixelSize: bar.statusSize
                }
            }

            Rectangle {
                id: hangup

                objectName: "group-call-mini-hangup"
                anchors.verticalCenter: parent.verticalCenter
                width: bar.iconBox
                height: bar.iconBox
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
