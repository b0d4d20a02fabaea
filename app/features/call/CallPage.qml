pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The call screen of the main window ("/message/call"): the desktop layout when desktop
// features are on, else the compact full-screen layout; nothing while the call is idle. Back
// (Escape) is refused and hangs up; the page closes through the call host once the call ends.
FocusScope {
    id: page

    required property CallPageController controller

    focus: true
    Keys.onEscapePressed: page.controller.hangup()
    Keys.onBackPressed: page.controller.hangup()

    Rectangle {
        anchors.fill: parent
        color: Theme.callBackgroundDeep
    }

    readonly property string body: controller.phase === "idle" ? ""
                                 : controller.inPip ? "pip"
                                 : DesktopFlags.features ? "desktop" : "compact"

    Item {
        id: slot1

        anchors.fill: parent
        readonly property bool shown: page.body === "desktop"

        Repeater {
            model: slot1.shown ? 1 : 0

            CallDesktopPage {
                anchors.fill: parent
                objectName: "callDesktopPage"
                view: page.controller
                shareOffered: page.controller.canShareScreen
                onAcceptRequested: page.controller.accept()
                onHangupRequested: page.controller.hangup()
                onMicrophoneRequested: page.controller.toggleMicrophone()
                onCameraRequested: page.controller.toggleCamera()
                onLayoutRequested: page.controller.toggleLayout()
                onDiagnosticsRequested: page.controller.openDiagnostics(page)
                onShareRequested: page.controller.toggleScreenShare(page)
            }
        }
    }

    Item {
        id: slot2

        anchors.fill: parent
        readonly property bool shown: page.body === "compact"

        Repeater {
            model: slot2.shown ? 1 : 0

            CallCompactBody {
                anchors.fill: parent
                objectName: "callCompactBody"
                view: page.controller
                onDiagnosticsRequested: page.controller.openDiagnostics(page)
                onShareRequested: page.controller.toggleScreenShare(page)
            }
        }
    }

    // Never shown on this platform: the controller keeps the call out of the small window.
    Item {
        id: slot3

        anchors.fill: parent
        readonly property bool shown: page.body === "pip"

        Repeater {
            model: slot3.shown ? 1 : 0

            Rectangle {
                anchors.fill: parent
                color: Theme.surface

                Column {
                    anchors.centerIn: parent
                    width: parent.width
                    spacing: 8

                    KitIcon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        name: "call"
                        size: parent.width * 0.3
                        color: Theme.callAnswer
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        text: page.controller.durationText !== "" ? page.controller.durationText
                                                                  : I18n.t("call.pipWaiting")
                        color: Theme.callAnswer
                        font.pixelSize: Theme.fontSizeBody
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
