pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The compact call layout, in layout units: the pictures filling the page, the peer, and the
// large round buttons. Tapping the big picture of a video call hides or shows the overlay; a
// long press on it switches between fitted and filled.
Item {
    id: body

    required property CallPageController view
    readonly property real u: Rpx.unit
    property bool showControls: true
    // The user's choice for the big picture: true fill, false fit, undefined automatic.
    property var fillChoice: undefined

    readonly property bool isVideo: view.video
    readonly property bool overlay: showControls || !isVideo
    readonly property bool incoming: view.phase === "incoming"
    readonly property string big: view.screenSharing ? (view.hasRemoteStream ? "remote" : "")
                                                     : view.bigStream
    readonly property string small: view.screenSharing ? "" : view.smallStream

    signal diagnosticsRequested
    signal shareRequested

    function toggleFill(frame: size) {
        const now = body.fillChoice === undefined
                ? CallVideoFit.cover(frame, Qt.size(body.width, body.height), undefined)
                : body.fillChoice
        body.fillChoice = !now
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.callBackground }
            GradientStop { position: 1; color: Theme.callBackgroundDeep }
        }
    }

    Item {
        id: slot1


        objectName: "callBigVideo"
        anchors.fill: parent
        readonly property bool shown: body.isVideo && body.big !== ""

        Repeater {
            model: slot1.shown ? 1 : 0

            CallVideoView {
                anchors.fill: parent
                id: bigView

                controller: body.view
                stream: body.big
                cover: CallVideoFit.cover(bigView.frameSize, Qt.size(bigView.width, bigView.height),
                                         body.fillChoice)
                onTapped: body.showControls = !body.showControls
                onLongPressed: body.toggleFill(bigView.frameSize)
            }
        }
    }

    Item {
        id: slot2

        objectName: "callSmallVideo"
        readonly property bool shown: body.isVideo && body.small !== ""
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 80 * body.u
        anchors.rightMargin: 30 * body.u
        width: 200 * body.u
        height: 320 * body.u
        z: 2

        Repeater {
            model: slot2.shown ? 1 : 0

            CallVideoView {
                anchors.fill: parent
                controller: body.view
                stream: body.small
                onTapped: body.view.toggleLayout()
            }
        }

        // The frame stands over the picture, so a dark or light picture keeps its edge.
        Rectangle {
            objectName: "callSmallVideoFrame"
            visible: slot2.shown
            anchors.fill: parent
            anchors.margins: -Theme.callPreviewFrameWidth
            radius: Theme.callPreviewFrameWidth
            color: "transparent"
            border.width: 1
            border.color: Theme.callPreviewFrameEdge
            z: 1

            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: 1
                color: "transparent"
                border.width: Theme.callPreviewFrameWidth
                border.color: Theme.callPreviewFrame
            }
        }
        ElevationShadow {
            visible: slot2.shown
            anchors.fill: parent
            z: -1
        }
    }

    Rectangle {
        visible: body.isVideo && body.overlay
        anchors.left: parent.left
        anchors.right: parent.right
        height: 430 * body.u
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.callScrim }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    Column {
        id: peer

        objectName: "callPeerInfo"
        visible: body.overlay
        width: parent.width
        spacing: 16 * body.u
        y: body.isVideo ? 270 * body.u : parent.height - 620 * body.u - height

        ContactAvatar {
            objectName: "callPeerAvatar"
            anchors.horizontalCenter: parent.horizontalCenter
            // A peer that sends no picture is shown by its avatar.
            visible: !(body.view.talking && body.isVideo && body.view.hasRemoteStream)
            avatarUrl: body.view.peerAvatar
            sizeRpx: body.isVideo ? 130 : 190
            cornerRpx: (body.isVideo ? 130 : 190) * 0.14
        }
        Text {
            objectName: "callPeerName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: body.view.displayName
            color: Theme.callText
            font.pixelSize: (body.isVideo ? Theme.rpxFontSizeSubhead : Theme.rpxFontSizeHeadline)
                            * body.u
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Text {
            objectName: "callStatus"
            width: parent.width
            visible: !body.view.talking
            horizontalAlignment: Text.AlignHCenter
            text: body.view.statusText
            color: Theme.callTextDim
            font.pixelSize: Theme.rpxFontSizeBody * body.u
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "callDuration"
            width: parent.width
            visible: body.view.durationText !== ""
            horizontalAlignment: Text.AlignHCenter
            text: body.view.durationText
            color: Theme.callText
            font.pixelSize: Theme.rpxCallDurationSize * body.u
            textFormat: Text.PlainText
        }
        Row {
            visible: body.view.screenSharing
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8 * body.u

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 14 * body.u
                height: width
                radius: width / 2
                color: Theme.callSharing
            }
            Text {
                text: I18n.t("call.sharingNotice")
                color: Theme.callSharing
                font.pixelSize: Theme.rpxFontSizeBody * body.u
                textFormat: Text.PlainText
            }
        }

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: body.diagnosticsRequested()
        }
        TapHandler {
            onLongPressed: body.diagnosticsRequested()
        }
    }

    CallRoundButton {
        objectName: "callMinimize"
        visible: body.overlay && !body.incoming
        x: 20 * body.u
        y: 60 * body.u
        size: 66 * body.u
        iconSize: 66 * body.u
        fill: "transparent"
        icon: "pip"
        tooltip: I18n.t("call.minimize")
        onTapped: body.view.minimizeToPip()
    }

    Column {
        id: controls

        objectName: "callControls"
        visible: body.overlay
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 60 * body.u
        width: parent.width
        spacing: 40 * body.u

        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: body.diagnosticsRequested()
        }
        TapHandler {
            onLongPressed: body.diagnosticsRequested()
        }

        // Incoming: hang up and answer.
        Row {
            visible: body.incoming
            width: parent.width

            CallRoundButton {
                objectName: "callHangupIncoming"
                width: parent.width / 2
                size: 160 * body.u
                iconSize: 80 * body.u
                fill: Theme.callHangup
                icon: "callEnd"
                label: I18n.t("call.hangup")
                labelSize: Theme.rpxFontSizeSmall * body.u
                gap: 10 * body.u
                onTapped: body.view.hangup()
            }
            CallRoundButton {
                objectName: "callAnswer"
                width: parent.width / 2
                size: 160 * body.u
                iconSize: 80 * body.u
                fill: Theme.callAnswer
                icon: "call"
                label: I18n.t("call.answer")
                labelSize: Theme.rpxFontSizeSmall * body.u
                gap: 10 * body.u
                onTapped: body.view.accept()
            }
        }

        // Video calls: the switches above.
        Row {
            visible: !body.incoming && body.isVideo
            width: parent.width

            CallRoundToggle {
                objectName: "callMicrophone"
                width: parent.width / 3
                on: body.view.microphoneEnabled
                icon: on ? "mic" : "micOff"
                label: I18n.t(on ? "call.micOnState" : "call.micOffState")
                onTapped: body.view.toggleMicrophone()
            }
            CallRoundToggle {
                objectName: "callSpeaker"
                width: parent.width / 3
                on: body.view.speakerEnabled
                icon: on ? "speaker" : "speakerOff"
                label: I18n.t(on ? "call.speakerOnState" : "call.speakerOffState")
                onTapped: body.view.toggleSpeaker()
            }
            CallRoundToggle {
                objectName: "callCamera"
                width: parent.width / 3
                on: body.view.cameraEnabled
                active: !body.view.screenSharing
                icon: on ? "camera" : "cameraOff"
                label: I18n.t(on ? "call.cameraOnState" : "call.cameraOffState")
                onTapped: body.view.toggleCamera()
            }
        }

        // The main row: voice has microphone, hang-up, speaker; video has share, hang-up, flip.
        Row {
            visible: !body.incoming
            width: parent.width

            Item {
                width: parent.width / 3
                height: hangup.height

                CallRoundToggle {
                    objectName: "callMicrophone"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !body.isVideo
                    on: body.view.microphoneEnabled
                    icon: on ? "mic" : "micOff"
                    label: I18n.t(on ? "call.micOnState" : "call.micOffState")
                    onTapped: body.view.toggleMicrophone()
                }
                CallRoundButton {
                    objectName: "callShare"
                    anchors.centerIn: parent
                    visible: body.isVideo && body.view.canShareScreen
                    size: 106 * body.u
                    iconSize: 66 * body.u
                    fill: "transparent"
                    iconColor: body.view.screenSharing ? Theme.callSharing : Theme.callIcon
                    icon: body.view.screenSharing ? "stopShare" : "screenShare"
                    tooltip: I18n.t(body.view.screenSharing ? "call.stopShare" : "call.screenShare")
                    onTapped: body.shareRequested()
                }
            }
            CallRoundButton {
                id: hangup

                objectName: "callHangup"
                width: parent.width / 3
                size: 160 * body.u
                iconSize: 80 * body.u
                fill: Theme.callHangup
                icon: "callEnd"
                label: I18n.t(body.view.phase === "outgoing" ? "call.cancel" : "call.hangup")
                labelSize: Theme.rpxFontSizeSmall * body.u
                gap: 10 * body.u
                onTapped: body.view.hangup()
            }
            Item {
                width: parent.width / 3
                height: hangup.height

                CallRoundToggle {
                    objectName: "callSpeaker"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: !body.isVideo
                    on: body.view.speakerEnabled
                    icon: on ? "speaker" : "speakerOff"
                    label: I18n.t(on ? "call.speakerOnState" : "call.speakerOffState")
                    onTapped: body.view.toggleSpeaker()
                }
                CallRoundButton {
                    objectName: "callSwitchCamera"
                    anchors.centerIn: parent
                    visible: body.isVideo
                    active: !body.view.screenSharing
                    size: 106 * body.u
                    iconSize: 66 * body.u
                    fill: "transparent"
                    icon: "cameraFlip"
                    tooltip: I18n.t("call.switchCamera")
                    onTapped: body.view.switchCamera()
                }
            }
        }
    }
}
