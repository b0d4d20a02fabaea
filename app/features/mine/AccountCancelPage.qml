pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Mine

// Cancelling the account: what it means, the current password, and the red button that asks
// once more before the account is deleted.
Rectangle {
    id: page

    required property SecureController controller

    readonly property real u: Rpx.unit

    objectName: "accountCancelPage"
    color: Theme.pageBackground

    MinePageBar {
        id: bar

        title: I18n.t("user.cancelAccount")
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

            Rectangle {
                width: parent.width
                height: intro.height + 60 * page.u
                color: Theme.surface

                Column {
                    id: intro

                    x: 30 * page.u
                    y: 30 * page.u
                    width: parent.width - 60 * page.u
                    spacing: 8 * page.u

                    Text {
                        objectName: "cancelIntro"
                        width: parent.width
                        bottomPadding: 10 * page.u
                        text: I18n.t("user.cancelIntro")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeight: 1.6
                        font.pixelSize: Theme.rpxFontSizeBody * page.u
                        color: Theme.text
                    }
                    Repeater {
                        model: ["user.cancelBullet1", "user.cancelBullet2", "user.cancelBullet3"]

                        delegate: Text {
                            required property string modelData

                            width: intro.width
                            text: "· " + I18n.t(modelData)
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.pixelSize: Theme.rpxFontSizeBody * page.u
                            color: Theme.textSecondary
                        }
                    }
                }
            }

            Item { width: 1; height: 16 * page.u }

            Rectangle {
                width: parent.width
                height: passwordColumn.height + 48 * page.u
                color: Theme.surface

                Column {
                    id: passwordColumn

                    x: 30 * page.u
                    y: 24 * page.u
                    width: parent.width - 60 * page.u
                    spacing: 6 * page.u

                    Text {
                        text: I18n.t("user.cancelPassword")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.rpxFontSizeBody * page.u
                        color: Theme.text
                    }
                    Item {
                        width: parent.width
                        height: 72 * page.u

                        TextInput {
                            id: password

                            objectName: "cancelPassword"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            clip: true
                            focus: true
                            font.pixelSize: Theme.rpxFontSizeLarge * page.u
                            color: Theme.text
                            selectionColor: Theme.positiveSelection
                            selectedTextColor: Theme.text
                            selectByMouse: true
                            echoMode: TextInput.Password
                            passwordCharacter: "•"
                            passwordMaskDelay: 0
                            inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase | Qt.ImhSensitiveData
                            onTextEdited: page.controller.password = text
                            Component.onCompleted: text = page.controller.password
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width
                            visible: password.text.length === 0
                            text: I18n.t("user.cancelPasswordHint")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.rpxFontSizeLarge * page.u
                            color: Theme.textHint
                        }
                    }
                }
            }

            Item { width: 1; height: 60 * page.u }

            Button {
                id: submit

                objectName: "cancelSubmit"
                x: 40 * page.u
                width: parent.width - 80 * page.u
                height: 96 * page.u
                enabled: page.controller.canSubmit
                padding: 0
                onClicked: page.controller.cancelAccount(page)

                background: Rectangle {
                    radius: Theme.rpxRadiusLarge * page.u
                    color: submit.enabled ? (submit.down ? Theme.dangerHover : Theme.danger) : Theme.dangerSoft
                    opacity: submit.enabled || page.controller.submitting ? 1 : 0.5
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
                        text: I18n.t("user.cancelSubmit")
                        textFormat: Text.PlainText
                        font.pixelSize: Theme.rpxFontSizeLarge * page.u
                        color: Theme.textInverse
                    }
                }
                HoverHandler { cursorShape: submit.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor }
            }

            Item { width: 1; height: 60 * page.u }
        }
    }
}
