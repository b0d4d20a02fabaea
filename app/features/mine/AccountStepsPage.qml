pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Mine

// The step pages of the account's security (password change, account change): a white block
// with the current step's field (and the send control where the step sends a code), the
// step's explanation below it, then the step button. Every field keeps its text while the
// user moves between steps; Escape goes one step back like the bar's back button.
Rectangle {
    id: page

    required property CodeStepsController controller
    property string title
    // One entry per field: key (the controller's property), step, label, explanation,
    // placeholder, hidden, digits, email, sendCode.
    property var fields: []

    readonly property real u: Rpx.unit

    color: Theme.pageBackground
    focus: true
    Keys.onEscapePressed: page.controller.back()

    MinePageBar {
        id: bar

        title: page.title
        onBack: page.controller.back()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            width: parent.width

            Repeater {
                model: page.fields

                delegate: Column {
                    id: block

                    required property var modelData

                    objectName: "stepBlock_" + modelData.key
                    visible: modelData.step === page.controller.step
                    width: column.width

                    Rectangle {
                        width: parent.width
                        height: 96 * page.u
                        color: Theme.surface

                        Text {
                            id: label

                            objectName: "stepLabel_" + block.modelData.key
                            anchors.left: parent.left
                            anchors.leftMargin: 30 * page.u
                            anchors.verticalCenter: parent.verticalCenter
                            // Room for "Confirmer le mot de passe" at 420 wide; the field
                            // keeps the rest.
                            width: Math.min(implicitWidth, parent.width * 0.6)
                            text: block.modelData.label
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.rpxFontSizeLarge * page.u
                            color: Theme.text
                        }

                        Text {
                            id: send

                            readonly property int seconds: page.controller.countdown.seconds

                            objectName: "stepSendCode"
                            visible: block.modelData.sendCode === true
                            anchors.right: parent.right
                            anchors.rightMargin: 30 * page.u
                            anchors.verticalCenter: parent.verticalCenter
                            text: seconds < 1 ? I18n.t("user.sendCode") : seconds + "s"
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.rpxFontSizeBody * page.u
                            color: page.controller.canSendCode ? Theme.positive : Theme.textSecondary

                            TapHandler {
                                enabled: page.controller.canSendCode
                                onTapped: page.controller.sendCode()
                            }
                            HoverHandler {
                                enabled: page.controller.canSendCode
                                cursorShape: Qt.PointingHandCursor
                            }
                        }

                        Item {
                            anchors.left: label.right
                            anchors.leftMargin: 24 * page.u
                            anchors.right: send.visible ? send.left : parent.right
                            anchors.rightMargin: send.visible ? 16 * page.u : 30 * page.u
                            height: parent.height

                            TextInput {
                                id: input

                                objectName: "stepField_" + block.modelData.key
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                clip: true
                                focus: block.visible
                                horizontalAlignment: TextInput.AlignRight
                                font.pixelSize: Theme.rpxFontSizeLarge * page.u
                                color: Theme.text
                                selectionColor: Theme.positiveSelection
                                selectedTextColor: Theme.text
                                selectByMouse: true
                                echoMode: block.modelData.hidden ? TextInput.Password : TextInput.Normal
                                passwordCharacter: "•"
                                passwordMaskDelay: 0
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                                  | (block.modelData.digits ? Qt.ImhDigitsOnly : 0)
                                                  | (block.modelData.email ? Qt.ImhEmailCharactersOnly : 0)
                                onTextEdited: page.controller[block.modelData.key] = text
                                onAccepted: if (page.controller.canGoOn) page.controller.next()
                                Component.onCompleted: text = page.controller[block.modelData.key]
                            }

                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width
                                visible: input.text.length === 0
                                horizontalAlignment: Text.AlignRight
                                text: block.modelData.placeholder
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                font.pixelSize: Theme.rpxFontSizeLarge * page.u
                                color: Theme.textHint
                            }
                        }
                    }

                    Text {
                        objectName: "stepExplanation"
                        x: 30 * page.u
                        width: parent.width - 60 * page.u
                        topPadding: 16 * page.u
                        bottomPadding: 16 * page.u
                        text: block.modelData.explanation
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.pixelSize: Theme.rpxFontSizeSmall * page.u
                        color: Theme.textSecondary
                    }
                }
            }

            Item { width: 1; height: 44 * page.u }

            // Green, light green while the step's field is empty.
            Button {
                id: stepButton

                objectName: "stepButton"
                x: 30 * page.u
                width: parent.width - 60 * page.u
                height: 88 * page.u
                padding: 0
                enabled: page.controller.canGoOn
                text: page.controller.step >= page.controller.lastStep ? I18n.t("common.done") : I18n.t("common.next")
                onClicked: page.controller.next()

                background: Rectangle {
                    radius: Theme.rpxRadiusLarge * page.u
                    color: !stepButton.enabled ? Theme.positiveSelection
                                               : (stepButton.down ? Theme.positivePressed : Theme.positive)
                }
                contentItem: Item {
                    CircularSpinner {
                        anchors.centerIn: parent
                        visible: page.controller.submitting
                        width: 34 * page.u
                        height: 34 * page.u
                        color: Theme.textInverse
                        strokeWidth: 2
                    }
                    Text {
                        anchors.centerIn: parent
                        visible: !page.controller.submitting
                        text: stepButton.text
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.rpxFontSizeLarge * page.u
                        color: Theme.textInverse
                    }
                }
                HoverHandler { cursorShape: stepButton.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }
        }
    }
}
