pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vantorell.Ui
import Vantorell.Mine

// The profile: avatar, account, name, gender, e-mail and motto, and the save button. Leaving
// the page drops unsaved edits.
Rectangle {
    id: page

    required property ProfileController controller

    readonly property real u: Rpx.unit
    // The rows take the desktop scale on a desktop window; their fields and the motto follow.
    readonly property bool desktopType: DesktopFlags.features && Window.width >= 900

    objectName: "profilePage"
    color: Theme.pageBackground

    // A row with a one-line field at the right; every edit goes to `edited`.
    component EditableRow: MineListItem {
        id: editable

        property string initialText
        property string hint
        property alias input: field

        signal edited(string text)

        Item {
            // At most a little over half the row, so a long label keeps its room on the
            // narrow pane of a window at its minimum width.
            width: Math.min(360 * page.u, editable.width * 0.55)
            height: editable.height

            TextInput {
                id: field

                objectName: "profileFieldInput"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                clip: true
                horizontalAlignment: TextInput.AlignRight
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, page.desktopType)
                color: Theme.text
                selectionColor: Theme.positiveSelection
                selectedTextColor: Theme.text
                selectByMouse: true
                inputMethodHints: Qt.ImhNoPredictiveText
                onTextEdited: editable.edited(text)
                Component.onCompleted: text = editable.initialText
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width
                visible: field.text.length === 0
                horizontalAlignment: Text.AlignRight
                text: editable.hint
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, page.desktopType)
                color: Theme.textHint
            }
        }
    }

    // A gender choice: its label followed by its radio button.
    component GenderChoice: Row {
        id: choice

        property string label
        property int value

        spacing: 8 * page.u
        height: 96 * page.u

        Text {
            objectName: "profileGenderLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: choice.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, page.desktopType)
            color: Theme.text
        }
        Rectangle {
            objectName: "genderRadio"
            anchors.verticalCenter: parent.verticalCenter
            width: 36 * page.u
            height: width
            radius: width / 2
            border.width: Math.max(1, 2 * page.u)
            border.color: page.controller.sex === choice.value ? Theme.positive : Theme.textHint
            color: Theme.surface

            Rectangle {
                anchors.centerIn: parent
                width: parent.width * 0.5
                height: width
                radius: width / 2
                visible: page.controller.sex === choice.value
                color: Theme.positive
            }
        }
        TapHandler { onTapped: page.controller.sex = choice.value }
        HoverHandler { cursorShape: Qt.PointingHandCursor }
    }

    MinePageBar {
        id: bar

        title: I18n.t("user.profile")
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

            MineList {
                dividerIndent: 30

                MineListItem {
                    id: avatarRow

                    objectName: "profileAvatar"
                    height: 150 * page.u
                    title: I18n.t("user.avatar")
                    arrow: true
                    tappable: true
                    onTapped: page.controller.pickAvatar()

                    Item {
                        width: 90 * page.u
                        height: avatarRow.height

                        ContactAvatar {
                            objectName: "profileAvatarImage"
                            anchors.centerIn: parent
                            visible: !page.controller.uploading
                            avatarUrl: page.controller.avatar
                            circular: true
                            sizeRpx: 90
                        }
                        CircularSpinner {
                            anchors.centerIn: parent
                            visible: page.controller.uploading
                            width: 48 * page.u
                            height: 48 * page.u
                            color: Theme.positive
                            strokeWidth: 2
                        }
                    }
                }
                MineListItem {
                    objectName: "profileAccount"
                    title: I18n.t("user.account")
                    value: page.controller.account
                }
                MineListItem {
                    objectName: "profileRealnameFixed"
                    visible: page.controller.nameMode === ProfileController.ReadOnlyRealname
                    title: I18n.t("user.realname")
                    value: page.controller.currentRealname
                }
                EditableRow {
                    objectName: "profileName"
                    visible: page.controller.nameMode !== ProfileController.ReadOnlyRealname
                    title: page.controller.nameMode === ProfileController.EditableRealname ? I18n.t("user.realname") : I18n.t("user.nickname")
                    hint: I18n.t("user.inputNickname")
                    initialText: page.controller.realName
                    onEdited: text => page.controller.realName = text
                }
                MineListItem {
                    id: genderRow

                    objectName: "profileGender"
                    title: I18n.t("user.gender")

                    Row {
                        spacing: 32 * page.u

                        GenderChoice {
                            objectName: "profileMan"
                            label: I18n.t("common.man")
                            value: 1
                        }
                        GenderChoice {
                            objectName: "profileWoman"
                            label: I18n.t("common.women")
                            value: 0
                        }
                    }
                }
                EditableRow {
                    objectName: "profileEmail"
                    title: "e-mail"
                    hint: I18n.t("user.inputEmail")
                    initialText: page.controller.email
                    onEdited: text => page.controller.email = text
                }
            }

            MineList {
                topGap: true
                dividerIndent: 30

                Rectangle {
                    width: parent.width
                    height: mottoColumn.height + 48 * page.u
                    color: Theme.surface

                    Column {
                        id: mottoColumn

                        x: 30 * page.u
                        y: 24 * page.u
                        width: parent.width - 60 * page.u
                        spacing: 12 * page.u

                        Text {
                            objectName: "profileMottoTitle"
                            text: I18n.t("user.motto")
                            textFormat: Text.PlainText
                            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeLarge, page.u, page.desktopType)
                            color: Theme.text
                        }
                        Item {
                            width: parent.width
                            height: Math.max(motto.contentHeight, 40 * page.u)

                            TextEdit {
                                id: motto

                                objectName: "profileMotto"
                                width: parent.width
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, page.desktopType)
                                color: Theme.text
                                selectionColor: Theme.positiveSelection
                                selectedTextColor: Theme.text
                                selectByMouse: true
                                onTextChanged: page.controller.motto = text
                                Component.onCompleted: text = page.controller.motto
                            }
                            Text {
                                width: parent.width
                                visible: motto.text.length === 0
                                text: I18n.t("user.inputMotto")
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, page.desktopType)
                                color: Theme.textHint
                            }
                        }
                    }
                }
            }

            Item { width: 1; height: 60 * page.u }

            ZavixGreenButton {
                objectName: "profileSave"
                x: 30 * page.u
                width: parent.width - 60 * page.u
                text: I18n.t("common.save")
                busy: page.controller.saving
                callback: function() { page.controller.save() }
            }

            Item { width: 1; height: 60 * page.u }
        }
    }
}
