pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The call window's only page: the desktop call layout over the state the main window pushes.
// Its buttons go to the main window as actions; in the small-window mode the whole layout drags
// the window, while taps still reach the buttons.
Item {
    id: page

    required property CallWindowPageView controller

    Rectangle {
        anchors.fill: parent
        color: Theme.callBackgroundDeep
    }

    CallDesktopPage {
        id: desk

        objectName: "callWindowDesktopPage"
        anchors.fill: parent
        view: page.controller
        shareOffered: page.controller.canShareScreen
        pipOffered: true
        pip: page.controller.pip
        onAcceptRequested: page.controller.accept()
        onHangupRequested: page.controller.hangup()
        onMicrophoneRequested: page.controller.toggleMicrophone()
        onCameraRequested: page.controller.toggleCamera()
        onLayoutRequested: page.controller.toggleLayout()
        onDiagnosticsRequested: page.controller.openDiagnostics()
        onShareRequested: page.controller.toggleScreenShare(page)
        onPipRequested: page.controller.togglePip()
    }

    DragHandler {
        objectName: "callWindowDrag"
        target: null
        enabled: page.controller.pip
        onActiveChanged: {
            if (active)
                page.controller.dragBegin()
            else
                page.controller.dragEnd()
        }
        onTranslationChanged: {
            if (active)
                page.controller.dragUpdate()
        }
    }
}
