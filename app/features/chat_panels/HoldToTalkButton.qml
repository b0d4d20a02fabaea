import QtQuick
import Vantorell.Ui
import Vantorell.ChatPanels

// Hold to talk: press (or hold Space while focused) to record; where the pointer is on
// release decides what happens to the clip. Positions go to the controller in window
// coordinates with the send band's height.
Rectangle {
    id: button

    required property VoiceRecordController controller
    // Design unit, no larger than on a 750-wide window so desktop panels keep their size.
    property real unit: Math.min(Rpx.unit, 1)
    // The compact desktop card is in use (desktop features on a window at least 900 wide).
    property bool desktopCard: DesktopFlags.features && (Window.width >= 900)

    readonly property real sendBand: desktopCard ? 72 : 220 * unit
    readonly property string zone: controller.zoneName

    objectName: "holdToTalk"
    implicitHeight: Math.max(36, 70 * unit)
    radius: Theme.radiusLarge
    color: !controller.recording ? (hover.hovered ? Theme.surfaceSubtle : Theme.surface)
        : (zone === "cancel" ? Theme.danger : Theme.positive)
    border.color: activeFocus ? Theme.primary : Theme.border
    border.width: activeFocus ? 1.5 : 1
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label.text

    Component.onCompleted: controller.warmUp()

    function hintFor(zoneName) {
        return I18n.t(zoneName === "cancel" ? "chat.touchCancel"
                      : (zoneName === "transcribe" ? "chat.releaseToTranscribe" : "chat.touchEnd"))
    }

    function report(x, y) {
        const w = button.Window.window
        if (!w)
            return
        const p = button.mapToItem(null, x, y)
        button.controller.moveTo(p.x, p.y, w.width, w.height, button.sendBand)
    }

    Text {
        id: label

        anchors.centerIn: parent
        text: button.controller.recording
              ? button.hintFor(button.zone) + " " + button.controller.seconds + "″"
              : I18n.t("chat.touchSpeak")
        textFormat: Text.PlainText
        color: button.controller.recording ? Theme.textInverse : Theme.text
        font.pixelSize: Theme.fontSizeSubhead
    }

    HoverHandler {
        id: hover
    }

    MouseArea {
        anchors.fill: parent
        preventStealing: true
        onPressed: function(mouse) {
            button.forceActiveFocus()
            button.controller.press()
        }
        onPositionChanged: function(mouse) { button.report(mouse.x, mouse.y) }
        onReleased: button.controller.release()
        onCanceled: button.controller.pointerCancelled()
    }

    Keys.onPressed: function(event) {
        if (event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                button.controller.press()
        }
    }
    Keys.onReleased: function(event) {
        if (event.key === Qt.Key_Space) {
            event.accepted = true
            if (!event.isAutoRepeat)
                button.controller.release()
        }
    }
}
