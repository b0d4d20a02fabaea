import QtQuick
import Vantorell.Ui

// A sign-in input: a 100-unit rounded box with a leading icon, the input, an optional
// trailing control (the send-code button) and, for an obscure field, an eye that shows or
// hides the text. Focused: green border and icon on white; otherwise grey.
FocusScope {
    id: root

    // The field's text (the screen that owns the field reads and sets it).
    property alias text: input.text
    property string hint
    // A KitIcon name.
    property string icon
    property bool obscure: false
    // Qt.inputMethodHints of the keyboard kind; plain text when not set.
    property int inputMethodHints: Qt.ImhNone
    property int maximumLength: 32767
    property int enterKeyType: Qt.EnterKeyDefault
    // The trailing control (for example an AuthCodeButton).
    property alias trailing: trailingHolder.data
    // While true the text shows as dots; starts from `obscure`, flipped by the eye.
    property bool hidden: obscure

    readonly property real unit: Rpx.unit
    readonly property bool focused: input.activeFocus
    readonly property alias input: input

    // Every change of the text by the user.
    signal edited(string text)
    // The keyboard action (Enter).
    signal accepted()

    width: parent ? parent.width : implicitWidth
    implicitWidth: 400
    implicitHeight: 100 * unit

    Rectangle {
        id: box

        objectName: "authFieldBox"
        anchors.fill: parent
        radius: Theme.rpxRadiusXLarge * root.unit
        color: root.focused ? Theme.surface : Theme.surfaceMuted
        border.width: root.focused ? 1.5 : 1
        border.color: root.focused ? Theme.positive : Theme.divider

        Behavior on color { ColorAnimation { duration: 160 } }
        Behavior on border.color { ColorAnimation { duration: 160 } }
    }

    Row {
        anchors.fill: parent
        anchors.leftMargin: 28 * root.unit
        anchors.rightMargin: 20 * root.unit
        spacing: 18 * root.unit

        KitIcon {
            id: leading

            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon.length > 0
            name: root.icon
            size: 38 * root.unit
            color: root.focused ? Theme.positive : Theme.authIcon

            Behavior on color { ColorAnimation { duration: 160 } }
        }

        Item {
            width: parent.width - (leading.visible ? leading.width + parent.spacing : 0)
                   - (trailingHolder.width > 0 ? trailingHolder.width + parent.spacing : 0)
                   - (eye.visible ? eye.width + parent.spacing : 0)
            height: parent.height

            TextInput {
                id: input

                objectName: "authFieldInput"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                focus: true
                clip: true
                font.pixelSize: Theme.rpxFontSizeSubhead * root.unit
                color: Theme.text
                selectionColor: Theme.positiveSelection
                selectedTextColor: Theme.text
                selectByMouse: true
                echoMode: root.hidden ? TextInput.Password : TextInput.Normal
                passwordCharacter: "•"
                passwordMaskDelay: 0
                maximumLength: root.maximumLength
                inputMethodHints: root.inputMethodHints
                EnterKey.type: root.enterKeyType
                onTextEdited: root.edited(text)
                onAccepted: root.accepted()
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: input.text.length === 0
                text: root.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.authTextHint
                font.pixelSize: Theme.rpxFontSizeSubhead * root.unit
            }
        }

        Item {
            id: trailingHolder

            anchors.verticalCenter: parent.verticalCenter
            width: childrenRect.width
            height: childrenRect.height
        }

        KitIcon {
            id: eye

            objectName: "authFieldEye"
            anchors.verticalCenter: parent.verticalCenter
            visible: root.obscure
            name: root.hidden ? "eyeOff" : "eye"
            size: 38 * root.unit
            color: Theme.authIcon

            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                cursorShape: Qt.PointingHandCursor
                onClicked: root.hidden = !root.hidden
            }
        }
    }
}
