pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The desktop call layout, in logical pixels: the pictures (remote big, local small), the
// peer, the clock and a bar of round buttons. It only shows the call and reports what the
// user wants through its signals.
Item {
    id: desk

    required property CallPageView view
    // Sharing is offered (the share button shows); the small-window mode is offered.
    property bool shareOffered: true
    property bool pipOffered: false
    property bool pip: false

    property bool showControls: true
    property bool fill: false

    readonly property bool isVideo: view.video
    readonly property bool controlsShown: showControls || !isVideo
    readonly property bool incoming: view.phase === "incoming"

    signal acceptRequested
    signal hangupRequested
    signal microphoneRequested
    signal cameraRequested
    signal layoutRequested
    signal diagnosticsRequested
    signal shareRequested
    signal pipRequested

    // Contain for one's own shared screen, else the user's choice (fitted by default).
    function coverFor(stream: string): bool {
        if (desk.view.screenSharing && stream === "local")
            return false
        return desk.fill
    }

    visible: view.phase !== "idle"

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
        readonly property bool shown: desk.isVideo && desk.view.bigStream !== ""

        Repeater {
            model: slot1.shown ? 1 : 0

            CallVideoView {
                anchors.fill: parent
                controller: desk.view
                stream: desk.view.bigStream
                cover: desk.coverFor(desk.view.bigStream)
                onTapped: desk.showControls = !desk.showControls
                onDoubleTapped: desk.fill = !desk.fill
            }
        }
    }

    Item {
        id: slot2

        objectName: "callSmallVideo"
        readonly property bool shown: desk.isVideo && !desk.pip && desk.view.smallStream !== ""
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 16
        width: 192
        height: 144
        z: 2

        Repeater {
            model: slot2.shown ? 1 : 0

            CallVideoView {
                anchors.fill: parent
                controller: desk.view
                stream: desk.view.smallStream
                radius: Theme.radiusLarge
                cover: !(desk.view.screenSharing && desk.view.smallStream === "local")
                onTapped: desk.layoutRequested()
            }
        }

        // The frame stands over the picture, so a dark or light picture keeps its edge.
        Rectangle {
            objectName: "callSmallVideoFrame"
            visible: slot2.shown
            anchors.fill: parent
            anchors.margins: -Theme.callPreviewFrameWidth
            radius: Theme.radiusLarge + Theme.callPreviewFrameWidth
            color: "transparent"
            border.width: 1
            border.color: Theme.callPreviewFrameEdge
            z: 1

            Rectangle {
                anchors.fill: parent
                anchors.margins: 1
                radius: Theme.radiusLarge + 1
                color: "transparent"
                border.width: Theme.callPreviewFrameWidth
                border.color: Theme.callPreviewFrame
            }
        }
        ElevationShadow {
            visible: slot2.shown
            anchors.fill: parent
            radius: Theme.radiusLarge
            z: -1
        }
    }

    // The top band darkens the video under the peer's name.
    Rectangle {
        visible: desk.isVideo && desk.controlsShown && !desk.pip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 120
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.callScrim }
            GradientStop { position: 1; color: "transparent" }
        }
    }

    // The peer: a column at the top of a running video call, else centred above the bar.
    Column {
        id: peer

        readonly property bool atTop: desk.isVideo && !desk.incoming

        objectName: "callPeerInfo"
        visible: !desk.pip && !(desk.isVideo && desk.view.hasRemoteStream && !desk.controlsShown)
        width: parent.width
        spacing: 8
        // On a narrow window the small picture would cover the name: the column goes below it.
        y: !atTop ? Math.max(16, (parent.height - 120 - height) / 2)
                  : (slot2.shown && desk.width < 720 ? 16 + slot2.height + 12 : 40)

        ContactAvatar {
            objectName: "callPeerAvatar"
            anchors.horizontalCenter: parent.horizontalCenter
            // A peer that sends no picture is shown by its avatar.
            visible: !(desk.view.talking && desk.isVideo && desk.view.hasRemoteStream)
            avatarUrl: desk.view.peerAvatar
            circular: true
            sizePx: peer.atTop ? 72 : 112
        }
        Text {
            objectName: "callPeerName"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: desk.view.displayName
            color: Theme.callText
            font.pixelSize: desk.isVideo ? Theme.callNameSize : Theme.callNameSizeVoice
            font.weight: Font.DemiBold
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Text {
            objectName: "callStatus"
            width: parent.width
            visible: !desk.view.talking
            horizontalAlignment: Text.AlignHCenter
            text: desk.view.statusText
            color: Theme.callTextDim
            font.pixelSize: Theme.fontSizeBody
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "callDuration"
            width: parent.width
            visible: desk.view.durationText !== ""
            horizontalAlignment: Text.AlignHCenter
            text: desk.view.durationText
            color: Theme.callText
            font.pixelSize: Theme.callDurationSize
            textFormat: Text.PlainText
        }
    }

    // The small-window peer, where no picture shows big (a voice call among them): the avatar,
    // the name and the clock, centred.
    Column {
        objectName: "callPipPeer"
        visible: desk.pip && !slot1.shown
        // Centred in the room above the buttons.
        anchors.centerIn: parent
        anchors.verticalCenterOffset: bar.visible ? -bar.height / 2 : 0
        width: parent.width - 16
        spacing: 4

        ContactAvatar {
            anchors.horizontalCenter: parent.horizontalCenter
            avatarUrl: desk.view.peerAvatar
            circular: true
            sizePx: 40
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: desk.view.displayName
            color: Theme.callText
            font.pixelSize: Theme.fontSizeBody
            textFormat: Text.PlainText
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: desk.view.durationText !== ""
            horizontalAlignment: Text.AlignHCenter
            text: desk.view.durationText
            color: Theme.callTextDim
            font.pixelSize: Theme.fontSizeCaption
            textFormat: Text.PlainText
        }
    }

    // The bar: round buttons in centred rows over a band that darkens towards the bottom. A
    // long press or a right click anywhere on it opens the diagnostics.
    Item {
        id: bar

        objectName: "callControls"
        visible: desk.controlsShown
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: buttons.implicitHeight + (desk.pip ? 12 : 40)

        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Theme.callScrim }
            }
        }

        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            onClicked: mouse => {
                if (mouse.button === Qt.RightButton)
                    desk.diagnosticsRequested()
            }
            onPressAndHold: desk.diagnosticsRequested()
        }

        Flow {
            id: buttons

            readonly property real slot: desk.pip ? 40 : 84
            readonly property real circle: desk.pip ? 30 : 56
            readonly property int count: children.length

            anchors.bottom: parent.bottom
            anchors.bottomMargin: desk.pip ? 6 : 24
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width - 16, slot * visibleCount)
            spacing: 0

            property int visibleCount: {
                let n = 0
                for (let i = 0; i < children.length; ++i)
                    n += children[i].visible ? 1 : 0
                return Math.max(1, n)
            }

            CallBarButton {
                objectName: "callHangupIncoming"
                visible: desk.incoming
                slot: buttons.slot
                size: buttons.circle
                compact: desk.pip
                fill: Theme.callHangup
                icon: "callEnd"
                label: I18n.t("call.hangup")
                onTapped: desk.hangupRequested()
            }
            CallBarButton {
                objectName: "callAnswer"
                visible: desk.incoming
                slot: buttons.slot
                size: buttons.circle
                compact: desk.pip
                fill: Theme.callAnswer
                icon: "call"
                label: I18n.t("call.answer")
                onTapped: desk.acceptRequested()
            }
            CallBarButton {
                objectName: "callMicrophone"
                visible: !desk.incoming
                slot: buttons.slot
                size: buttons.circle
                compact: desk.pip
                on: desk.view.microphoneEnabled
                icon: on ? "mic" : "micOff"
                label: I18n.t(on ? "call.micOnState" : "call.micOffState")
                onTapped: desk.microphoneRequested()
            }
            CallBarButton {
                objectName: "callCamera"
                visible: !desk.incoming && desk.isVideo
                slot: buttons.slot
                size: buttons.circle
                compact: desk.pip
                on: desk.view.cameraEnabled
                // As in the full bar: during a share the sender carries the shared picture.
                active: !desk.view.screenSharing
                icon: on ? "camera" : "cameraOff"
                label: I18n.t(on ? "call.cameraOnState" : "call.cameraOffState")
                onTapped: desk.cameraRequested()
            }
            CallBarButton {
                objectName: "callShare"
                visible: !desk.incoming && desk.isVideo && desk.shareOffered && !desk.pip
                slot: buttons.slot
                size: buttons.circle
                on: desk.view.screenSharing
                icon: on ? "stopShare" : "screenShare"
                label: I18n.t(on ? "call.stopShare" : "call.screenShare")
                onTapped: desk.shareRequested()
            }
            CallBarButton {
                objectName: "callPip"
                visible: !desk.incoming && desk.pipOffered && !desk.pip
                slot: buttons.slot
                size: buttons.circle
                icon: "pip"
                label: I18n.t("call.pip")
                onTapped: desk.pipRequested()
            }
            CallBarButton {
                objectName: "callHangup"
                visible: !desk.incoming
                slot: buttons.slot
                size: buttons.circle
                compact: desk.pip
                fill: Theme.callHangup
                icon: "callEnd"
                label: I18n.t("call.hangup")
                onTapped: desk.hangupRequested()
            }
            CallBarButton {
                objectName: "callPipRestore"
                visible: desk.pip && desk.pipOffered
                slot: buttons.slot
                size: buttons.circle
                compact: true
                icon: "pip"
                label: I18n.t("call.pipRestore")
                onTapped: desk.pipRequested()
            }
        }
    }
}
