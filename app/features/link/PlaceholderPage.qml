import QtQuick
import Vantorell.Ui
import Vantorell.Link

// A page that is planned but not built: its title in the bar and, centred, what it stands
// for in the earlier client and the plan for it.
Rectangle {
    id: page

    required property LinkPageController controller
    // The route's arguments.
    property string title
    property string pageId
    property string plan
    readonly property real unit: Rpx.unit

    objectName: "placeholderPage"
    color: Theme.surface

    LinkPageBar {
        id: bar

        anchors { left: parent.left; right: parent.right; top: parent.top }
        title: page.title
        unit: page.unit
        onBack: page.controller.close()
    }

    Column {
        anchors {
            left: parent.left; right: parent.right; leftMargin: 32; rightMargin: 32
            verticalCenter: parent.verticalCenter
            verticalCenterOffset: bar.height / 2
        }
        spacing: 12

        KitIcon {
            objectName: "placeholderIcon"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "construction"
            size: 48
            color: Theme.textSecondary
        }
        Text {
            objectName: "placeholderPending"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "待实现"
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: Theme.text
        }
        Text {
            objectName: "placeholderPageId"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WrapAnywhere
            textFormat: Text.PlainText
            text: "对应老端：" + page.pageId
            font.pixelSize: 13
            color: Theme.textSecondary
        }
        Text {
            objectName: "placeholderPlan"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: "计划：" + page.plan
            font.pixelSize: 13
            color: Theme.textHint
        }
    }
}
