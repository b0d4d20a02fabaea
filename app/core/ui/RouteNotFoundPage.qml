import QtQuick
import Vantorell.Ui

// The router's error page: a bar naming the fault and the location that matched no route.
Rectangle {
    id: page

    required property string path

    color: Theme.surface

    Rectangle {
        id: bar

        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: Rpx.statusBarHeight + 44
        color: Theme.navBarBackground

        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: Theme.navBarBorderWidth
            color: Theme.navBarBorder
        }
        Text {
            objectName: "notFoundTitle"
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 44
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: I18n.t("common.pageNotFound")
            font.pixelSize: Theme.navBarTitleSize
            font.weight: Theme.navBarTitleWeight
            color: Theme.navBarTitleColor
        }
    }

    Text {
        objectName: "notFoundPath"
        anchors {
            left: parent.left; right: parent.right; leftMargin: 32; rightMargin: 32
            verticalCenter: parent.verticalCenter
        }
        text: I18n.t("common.routeUnmatched", { path: page.path })
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAnywhere
        font.pixelSize: Theme.dimmedTextSize
        color: Theme.dimmedText
    }
}
