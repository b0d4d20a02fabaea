import QtQuick

// The router's error page: a bar, and the whole location (path and query) that matched no
// route.
Rectangle {
    id: page

    required property string path

    color: Theme.surface

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + 100 * Rpx.unit
        color: Theme.navBarBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.navBarBorderWidth
            color: Theme.navBarBorder
        }

        Text {
            objectName: "notFoundTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            height: 100 * Rpx.unit
            verticalAlignment: Text.AlignVCenter
            text: I18n.t("common.pageNotFound")
            textFormat: Text.PlainText
            font.pixelSize: Theme.navBarTitleSize
            font.weight: Theme.navBarTitleWeight
            color: Theme.navBarTitleColor
        }
    }

    Text {
        objectName: "notFoundPath"
        anchors.centerIn: parent
        width: parent.width - 64
        text: I18n.t("common.routeUnmatched", { path: page.path })
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.WrapAnywhere
        font.pixelSize: Theme.fontSizeBody
        color: Theme.textSecondary
    }
}
