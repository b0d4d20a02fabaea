pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// A member's options: the member's header, the entries it may offer, then cancel. Closes
// with the tapped entry's answer, or with nothing.
Item {
    id: sheet

    // [{ answer, label, color }] in sheet order.
    property var entries: []
    property string name
    property string avatar
    property bool manager: false

    signal done(var result)

    implicitWidth: 500
    implicitHeight: column.implicitHeight + 20 * Rpx.unit

    Column {
        id: column

        width: parent.width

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
            model: sheet.entries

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
