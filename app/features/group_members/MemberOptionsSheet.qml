pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// A member's options: the member's header, the entries it may offer, then cancel. Closes
// with the tapped entry's answer, or with nothing. On the desktop (`desktop`, a popover at
// the member's "more" button) the header and the entries take the menus' form and sizes;
// Escape or a click outside stands for cancel there.
Item {
    id: sheet

    // [{ answer, label, color }] in sheet order.
    property var entries: []
    property string name
    property string avatar
    property bool manager: false
    property bool desktop: false

    signal done(var result)

    implicitWidth: desktop ? Math.max(220, Math.min(320, popoverForm.widest + 32)) : 500
    implicitHeight: desktop ? popoverForm.implicitHeight : column.implicitHeight + 20 * Rpx.unit

    Column {
        id: popoverForm

        readonly property real widest: {
            let w = header.implicitWidth
            for (let i = 0; i < children.length; ++i) {
                if (children[i].labelWidth !== undefined)
                    w = Math.max(w, children[i].labelWidth)
            }
            return w
        }

        width: parent.width
        visible: sheet.desktop

        Row {
            id: header

            objectName: "memberOptionsHeader"
            x: 16
            height: 56
            spacing: 10

            ContactAvatar {
                anchors.verticalCenter: parent.verticalCenter
                avatarUrl: sheet.avatar
                circular: true
                sizePx: 36
                // No room for an online dot: the box is the picture.
                unit: 0
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 320 - 32 - 46 - (managerTag.visible ? managerTag.width + 10 : 0))
                text: sheet.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.Medium
                color: Theme.text
            }

            RoleTagLabel {
                id: managerTag

                anchors.verticalCenter: parent.verticalCenter
                visible: sheet.manager
                text: I18n.t("group.manage")
                tagColor: Theme.warning
            }
        }

        Rectangle {
            width: parent.width
            height: Theme.dividerThickness
            color: Theme.divider
        }

        Repeater {
            model: sheet.desktop ? sheet.entries : []

            MouseArea {
                id: entry

                required property var modelData
                readonly property real labelWidth: entryLabel.implicitWidth

                objectName: "memberOption_" + modelData.answer
                width: popoverForm.width
                height: 48
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor

                Rectangle {
                    anchors.fill: parent
                    visible: entry.containsMouse || entry.pressed
                    color: entry.pressed ? Theme.pressedOverlay : Theme.hoverOverlay
                }

                Text {
                    id: entryLabel

                    anchors.verticalCenter: parent.verticalCenter
                    x: 16
                    width: parent.width - 32
                    text: entry.modelData.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.menuItemTextSize
                    color: entry.modelData.color
                }

                onClicked: sheet.done(entry.modelData.answer)
            }
        }
    }

    Column {
        id: column

        width: parent.width
        visible: !sheet.desktop

        Row {
            x: 30 * Rpx.unit
            height: 120 * Rpx.unit
            spacing: 20 * Rpx.unit

            ContactAvatar {
                anchors.verticalCenter: parent.verticalCenter
                avatarUrl: sheet.avatar
                circular: true
                sizeRpx: 60
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, sheet.width - 300 * Rpx.unit)
                text: sheet.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
                color: Theme.textBody
            }

            RoleTagLabel {
                anchors.verticalCenter: parent.verticalCenter
                visible: sheet.manager
                text: I18n.t("group.manage")
                tagColor: Theme.warning
            }
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Repeater {
            model: sheet.desktop ? [] : sheet.entries

            SheetItem {
                required property var modelData

                objectName: "memberOption_" + modelData.answer
                label: modelData.label
                color: modelData.color
                onTapped: sheet.done(modelData.answer)
            }
        }

        Rectangle {
            width: parent.width
            height: 12 * Rpx.unit
            color: Theme.surfaceMuted
        }

        SheetItem {
            objectName: "memberOptionCancel"
            label: I18n.t("common.cancel")
            color: Theme.error
            onTapped: sheet.done(undefined)
        }
    }
}
