pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The call window's only page: the desktop call layout over the state the main window pushes.
// Its buttons go to the main window as actions; in the small-window mode the whole layout drags
// the window, while taps still reach the buttons. Escape in the window hangs up, as on the
// call page; a sheet open over the page takes its own Escape first.
FocusScope {
    id: page

    required property CallWindowPageView controller

    readonly property bool windowActive: Window.active

    // The page takes the keys whenever its window comes forward with nobody holding them.
    function takeKeys() {
        const holder = page.Window.activeFocusItem
        if (!holder || holder === page.Window.contentItem)
            page.forceActiveFocus()
    }

    focus: true
    Keys.onEscapePressed: page.controller.hangup()
    onWindowActiveChanged: if (windowActive) takeKeys()
    Component.onCompleted: takeKeys()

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
