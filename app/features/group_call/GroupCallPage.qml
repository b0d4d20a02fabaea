pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call
import Vantorell.GroupCall

// The page of the running group call ("/message/group/call?id=&name="): the header, the stage
// and the controls over a dark gradient; the desktop presentation on a wide window (over the
// whole window), the narrow one in layout units otherwise. Closing the page leaves the call
// running; only hang-up (or "back" after a failure) ends it. The system back (Escape, the Back
// key) closes the page without hanging up, so the mini bar takes the call over.
FocusScope {
    id: page

    required property GroupCallPageController controller
    // The route's values; the controller carries the same.
    property string groupId
    property string name

    readonly property bool wide: DesktopFlags.features && Window.width >= 900

    focus: true
    Keys.onEscapePressed: page.controller.back()
    Keys.onBackPressed: page.controller.back()
    // Escape reaches the page only while it holds key focus (the controller gives it back
    // when a sheet over the page closes).
    Component.onCompleted: page.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.callBackground }
            GradientStop { position: 1; color: Theme.callBackgroundDeep }
        }
    }

    // Before the host holds a call for this conversation.
    Item {
        id: waitSlot

        anchors.fill: parent
        readonly property bool shown: !page.controller.hasSession

        Repeater {
            model: waitSlot.shown ? 1 : 0

            Column {
                objectName: "groupCallJoiningView"
                anchors.centerIn: parent
                spacing: 16

                CircularSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    color: Theme.callText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: I18n.t("group.callJoining")
                    textFormat: Text.PlainText
                    color: Theme.callTextDim
                    font.pixelSize: Theme.fontSizeBody
                }
            }
        }
    }

    Item {
        id: deskSlot

        anchors.fill: parent
        readonly property bool shown: page.controller.hasSession && page.wide

        Repeater {
            model: deskSlot.shown ? 1 : 0

            DesktopFrameScope {
                anchors.fill: parent

                Body {
                    anchors.fill: parent
                    objectName: "groupCallDesktop"
                    controller: page.controller
                    context: page
                    desktop: true
                }
            }
        }
    }

    Item {
        id: narrowSlot

        anchors.fill: parent
        readonly property bool shown: page.controller.hasSession && !page.wide

        Repeater {
            model: narrowSlot.shown ? 1 : 0

            Body {
                anchors.fill: parent
                objectName: "groupCallNarrow"
                controller: page.controller
                context: page
                desktop: false
            }
        }
    }

    component Body: Item {
        id: body

        required property GroupCallPageController controller
        // What the sheets open over.
        required property Item context
        property bool desktop: false
        readonly property real u: desktop ? 1 : Rpx.unit
        readonly property bool joined: controller.joined

        GroupCallHeader {
            id: header

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            controller: body.controller
            desktop: body.desktop
            unit: body.u
            onDiagnosticsRequested: body.controller.openDiagnostics(body.context)
        }

        Item {
            id: middle

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: header.bottom
            anchors.bottom: controls.top

            // Long press or right click for the diagnostics, under whatever the stage shows.
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    if (mouse.button === Qt.RightButton)
                        body.controller.openDiagnostics(body.context)
                }
                onPressAndHold: body.controller.openDiagnostics(body.context)
            }

            GroupCallStage {
                anchors.fill: parent
                visible: body.controller.phase === "joined"
                controller: body.controller
                desktop: body.desktop
                unit: body.u
            }

            Column {
                objectName: "groupCallStageJoining"
                visible: body.controller.phase !== "joined" && body.controller.phase !== "failed"
                anchors.centerIn: parent
                spacing: 16

                CircularSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 40
                    height: 40
                    color: Theme.callText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: I18n.t("group.callJoining")
                    textFormat: Text.PlainText
                    color: Theme.callTextDim
                    font.pixelSize: body.desktop ? Theme.fontSizeBody
                                                 : Theme.rpxFontSizeBody * body.u
                }
            }

            Column {
                objectName: "groupCallFailedView"
                visible: body.controller.phase === "failed"
                anchors.centerIn: parent
                width: parent.width - (body.desktop ? 48 : 80 * body.u)
                spacing: body.desktop ? 10 : 20 * body.u

                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "warning"
                    size: body.desktop ? 48 : 96 * body.u
                    color: Theme.callTextDim
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    objectName: "groupCallFailedTitle"
                    text: body.controller.failedTitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.callText
                    font.pixelSize: body.desktop ? Theme.fontSizeLarge
                                                 : Theme.rpxFontSizeLarge * body.u
                }
                Text {
                    objectName: "groupCallError"
                    visible: body.controller.failedReason !== ""
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: body.controller.failedReason
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.callTextDim
                    font.pixelSize: body.desktop ? Theme.fontSizeCaption
                                                 : Theme.rpxFontSizeSmall * body.u
                }
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: body.desktop ? 24 : 60 * body.u

                    TextButton {
                        objectName: "groupCallRetry"
                        label: I18n.t("group.callRetry")
                        onTapped: body.controller.retry()
                    }
                    TextButton {
                        objectName: "groupCallBack"
                        label: I18n.t("group.callBack")
                        onTapped: body.controller.hangup()
                    }
                }
            }
        }

        Item {
            id: controls

            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: body.desktop ? deskControls.implicitHeight + 48
                                 : narrowControls.implicitHeight + 80 * body.u

            // Narrow: the round toggles spread evenly.
            Row {
                id: narrowControls

                readonly property var used: {
                    let w = 0
                    let n = 0
                    for (let i = 0; i < children.length; ++i) {
                        if (children[i].visible) {
                            w += children[i].width
                            n += 1
                        }
                    }
                    return { width: w, count: n }
                }

                visible: !body.desktop
                anchors.verticalCenter: parent.verticalCenter
                x: spacing
                spacing: Math.max(0, (parent.width - used.width) / (used.count + 1))

                CallRoundToggle {
                    objectName: "group-call-members"
                    unit: body.u
                    on: false
                    icon: "group"
                    label: I18n.t("group.callMembers")
                    active: body.joined
                    onTapped: body.controller.openMembers(body.context)
                }
                CallRoundToggle {
                    objectName: "group-call-mic"
                    unit: body.u
                    on: body.controller.microphoneEnabled
                    icon: on ? "mic" : "micOff"
                    label: I18n.t(on ? "call.micOnState" : "call.micOffState")
                    active: body.joined
                    onTapped: body.controller.toggleMicrophone()
                }
                CallRoundToggle {
                    objectName: "group-call-screen"
                    visible: body.controller.canShareScreen
                    unit: body.u
                    on: body.controller.screenSharing
                    icon: on ? "stopShare" : "screenShare"
                    label: I18n.t(on ? "call.stopShare" : "call.screenShare")
                    active: body.joined
                    // Another member's share dims it; a tap is still answered.
                    opacity: body.joined && !body.controller.otherSharing ? 1 : 0.35
                    onTapped: body.controller.toggleScreenShare(body.context)
                }
                CallRoundButton {
                    objectName: "group-call-hangup"
                    size: 160 * body.u
                    iconSize: 80 * body.u
                    fill: Theme.callHangup
                    icon: "callEnd"
                    label: I18n.t("call.hangup")
                    labelSize: Theme.rpxFontSizeSmall * body.u
                    gap: 10 * body.u
                    onTapped: body.controller.hangup()
                }
            }

            // Desktop: a centred row that wraps.
            Flow {
                id: deskControls

                readonly property real slotsWidth: {
                    let w = 0
                    let n = 0
                    for (let i = 0; i < children.length; ++i) {
                        if (children[i].visible) {
                            w += children[i].width
                            n += 1
                        }
                    }
                    return w + Math.max(0, n - 1) * spacing
                }

                visible: body.desktop
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 24
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 32, slotsWidth)
                spacing: 36
                flow: Flow.LeftToRight

                CallBarButton {
                    objectName: "group-call-members"
                    size: 56
                    icon: "group"
                    label: I18n.t("group.callMembers")
                    active: body.joined
                    onTapped: body.controller.openMembers(body.context)
                }
                CallBarButton {
                    objectName: "group-call-mic"
                    size: 56
                    on: body.controller.microphoneEnabled
                    icon: on ? "mic" : "micOff"
                    label: I18n.t(on ? "call.micOnState" : "call.micOffState")
                    active: body.joined
                    onTapped: body.controller.toggleMicrophone()
                }
                CallBarButton {
                    objectName: "group-call-screen"
                    visible: body.controller.canShareScreen
                    size: 56
                    on: body.controller.screenSharing
                    icon: on ? "stopShare" : "screenShare"
                    label: I18n.t(on ? "call.stopShare" : "call.screenShare")
                    active: body.joined && !body.controller.otherSharing
                    onTapped: body.controller.toggleScreenShare(body.context)
                }
                CallBarButton {
                    objectName: "group-call-hangup"
                    size: 56
                    fill: Theme.callHangup
                    icon: "callEnd"
                    label: I18n.t("call.hangup")
                    onTapped: body.controller.hangup()
                }
            }
        }
    }

    // A text button of the failed view.
    component TextButton: Item {
        id: textButton

        property string label

        signal tapped

        implicitWidth: buttonText.implicitWidth + 32
        implicitHeight: buttonText.implicitHeight + 20

        Text {
            id: buttonText

            anchors.centerIn: parent
            text: textButton.label
            textFormat: Text.PlainText
            color: Theme.callText
            font.pixelSize: Theme.fontSizeLarge
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: textButton.tapped()
        }
    }
}
