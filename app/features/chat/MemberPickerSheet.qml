pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The sheet for picking the members to mention: cancel and complete in the header, a search
// box, the members (the all-members entry first while no keyword is typed) with their ticks,
// and the number picked. Closes with true on complete, with nothing otherwise.
Item {
    id: sheet

    required property MemberPickerModel model
    required property real unit

    signal done(var result)

    implicitHeight: (Window.window ? Window.window.height : 800) * 0.7
    width: parent ? parent.width : 400

    Item {
        id: head

        width: parent.width
        height: 90 * sheet.unit
        Text {
            objectName: "pickerCancel"
            x: 30 * sheet.unit
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t("common.cancel")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
            TapHandler { onTapped: sheet.done(undefined) }
        }
        Text {
            anchors.centerIn: parent
            text: I18n.t("message.remindTo")
            textFormat: Text.PlainText
            color: Theme.textBody
            font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
            font.weight: Font.Medium
        }
        Text {
            objectName: "pickerComplete"
            anchors { right: parent.right; rightMargin: 30 * sheet.unit; verticalCenter: parent.verticalCenter }
            text: I18n.t("common.complete")
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
            TapHandler { onTapped: sheet.done(true) }
        }
    }

    Rectangle {
        id: search

        anchors { left: parent.left; right: parent.right; top: head.bottom; margins: 30 * sheet.unit; topMargin: 0 }
        height: 64 * sheet.unit
        radius: height / 2
        color: Theme.surfacePressed
        KitIcon {
            id: searchIcon

            x: 20 * sheet.unit
            anchors.verticalCenter: parent.verticalCenter
            size: 30 * sheet.unit
            name: "search"
            color: Theme.textSecondary
        }
        TextInput {
            id: keyword

            objectName: "pickerSearch"
            anchors { left: searchIcon.right; leftMargin: 12 * sheet.unit; right: parent.right; rightMargin: 20 * sheet.unit; verticalCenter: parent.verticalCenter }
            font.pixelSize: Theme.rpxFontSizeFootnote * sheet.unit
            color: Theme.textBody
            clip: true
            onTextChanged: sheet.model.keyword = text
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: keyword.text === "" && keyword.preeditText === ""
                text: I18n.t("common.keywords")
                textFormat: Text.PlainText
                color: Theme.textPlaceholder
                font.pixelSize: Theme.rpxFontSizeFootnote * sheet.unit
            }
        }
    }

    Item {
        anchors { left: parent.left; right: parent.right; top: search.bottom; topMargin: 16 * sheet.unit; bottom: foot.top }

        CircularSpinner {
            anchors.centerIn: parent
            visible: sheet.model.loading
            width: 48 * sheet.unit
            height: width
        }
        Text {
            objectName: "pickerFailed"
            anchors.centerIn: parent
            visible: !sheet.model.loading && sheet.model.failed
            text: I18n.t("common.noData")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.rpxFontSizeFootnote * sheet.unit
        }
        ListView {
            objectName: "pickerList"
            anchors.fill: parent
            visible: !sheet.model.loading && !sheet.model.failed
            clip: true
            model: sheet.model
            delegate: HoverHighlight {
                id: tile

                required property int index
                required property string displayName
                required property string avatar
                required property int memberRole
                required property bool picked
                required property bool allMembers

                width: ListView.view.width
                height: 100 * sheet.unit

                Rectangle {
                    id: face

                    x: 30 * sheet.unit
                    anchors.verticalCenter: parent.verticalCenter
                    width: 60 * sheet.unit
                    height: width
                    radius: width / 2
                    color: Theme.divider
                    clip: true
                    KitIcon {
                        anchors.centerIn: parent
                        visible: tile.avatar === ""
                        size: 36 * sheet.unit
                        color: Theme.textTertiary
                        name: tile.allMembers ? "group" : tile.memberRole === 1 ? "star" : tile.memberRole === 2 ? "shield" : "person"
                    }
                    RoundedImage {
                        anchors.fill: parent
                        visible: tile.avatar !== ""
                        source: tile.avatar
                        radius: width / 2
                    }
                }
                Text {
                    anchors { left: face.right; leftMargin: 20 * sheet.unit; right: tick.left; rightMargin: 20 * sheet.unit; verticalCenter: parent.verticalCenter }
                    text: tile.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textBody
                    font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
                }
                KitIcon {
                    id: tick

                    anchors { right: parent.right; rightMargin: 30 * sheet.unit; verticalCenter: parent.verticalCenter }
                    size: 40 * sheet.unit
                    name: tile.picked ? "checkboxOn" : "checkbox"
                    color: tile.picked ? Theme.primary : Theme.controlBorder
                }
                TapHandler { onTapped: sheet.model.toggle(tile.index) }
            }
        }
    }

    Column {
        id: foot

        anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
        Text {
            objectName: "pickerCount"
            x: 30 * sheet.unit
            height: 70 * sheet.unit
            verticalAlignment: Text.AlignVCenter
            text: I18n.t("common.checked") + " " + sheet.model.pickedCount + " "
                  + I18n.t(sheet.model.pickedCount === 1 ? "group.per.one" : "group.per")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: Theme.rpxFontSizeSmall * sheet.unit
        }
        Item {
            width: 1
            height: Rpx.bottomSafeHeight
        }
    }
}
