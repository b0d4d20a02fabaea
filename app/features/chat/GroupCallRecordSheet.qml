pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui

// A finished group call: its length and how many took part, and one button that joins the
// call running now or starts a new one. Answers "call" for that button, nothing otherwise;
// the page runs the call.
Item {
    id: sheet

    required property string duration
    required property string groupName
    required property bool live
    required property int participants
    required property real unit

    signal done(var result)

    width: parent ? parent.width : 400
    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: parent.width
        topPadding: 30 * sheet.unit
        bottomPadding: 30 * sheet.unit + Rpx.bottomSafeHeight

        Text {
            objectName: "recordTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: I18n.t("group.call")
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: Theme.rpxFontSizeLarge * sheet.unit
            color: Theme.text
        }
        Text {
            objectName: "recordGroupName"
            visible: sheet.groupName !== ""
            width: parent.width
            topPadding: 8 * sheet.unit
            horizontalAlignment: Text.AlignHCenter
            text: sheet.groupName
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.rpxFontSizeFootnote * sheet.unit
            color: Theme.textSecondary
        }
        Item { width: 1; height: 24 * sheet.unit }
        Rectangle { width: parent.width; height: 1; color: Theme.divider }

        component InfoRow: Item {
            id: info

            property string label
            property string value

            width: column.width
            height: 90 * sheet.unit
            Text {
                x: 40 * sheet.unit
                anchors.verticalCenter: parent.verticalCenter
                text: info.label
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
                color: Theme.textMuted
            }
            Text {
                objectName: "recordValue"
                anchors { right: parent.right; rightMargin: 40 * sheet.unit; verticalCenter: parent.verticalCenter }
                text: info.value
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
                color: Theme.text
            }
        }

        InfoRow {
            objectName: "recordDuration"
            label: I18n.t("group.callRecordDuration")
            value: sheet.duration
        }
        InfoRow {
            objectName: "recordPeople"
            visible: sheet.participants > 0
            label: I18n.t("group.callRecordPeople")
            value: I18n.t(sheet.participants === 1 ? "group.callPeople.one" : "group.callPeople",
                          { n: sheet.participants })
        }

        Rectangle { width: parent.width; height: 1; color: Theme.divider }
        Item { width: 1; height: 40 * sheet.unit }

        Rectangle {
            objectName: "recordCall"
            x: 40 * sheet.unit
            width: parent.width - 80 * sheet.unit
            height: 88 * sheet.unit
            radius: Theme.rpxRadiusLarge * sheet.unit
            color: Theme.primary
            Text {
                anchors.centerIn: parent
                text: sheet.live ? I18n.t("group.callLiveJoin") : I18n.t("group.callRestart")
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
                color: Theme.textInverse
            }
            TapHandler { onTapped: sheet.done("call") }
        }
        Item { width: 1; height: 20 * sheet.unit }
        Rectangle {
            objectName: "recordCancel"
            x: 40 * sheet.unit
            width: parent.width - 80 * sheet.unit
            height: 88 * sheet.unit
            radius: Theme.rpxRadiusLarge * sheet.unit
            color: Theme.surfacePressed
            Text {
                anchors.centerIn: parent
                text: I18n.t("common.cancel")
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
                color: Theme.textBody
            }
            TapHandler { onTapped: sheet.done(undefined) }
        }
    }
}
