import QtQuick
import Vantorell.Ui
import Vantorell.Window

// "/mine/webview": the address in the application's web view, with its loading bar and the
// failure text with a retry; on the desktop the web window takes the address and this page
// closes after its first frame.
Rectangle {
    id: page

    required property WebViewPageController controller
    // The route's arguments; the controller holds the checked address.
    property string title
    property string src

    readonly property real u: Rpx.unit

    objectName: "webViewPage"
    color: Theme.surface

    Component.onCompleted: {
        if (page.controller.src.length > 0)
            webView.setSource("WebTabView.qml", { url: page.controller.src })
    }

    // Once, after the first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: page.controller.handOverToWindow()
    }

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + 100 * page.u
        color: Theme.navBarBackground

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.navBarBorderWidth
            color: Theme.navBarBorder
        }

        Item {
            id: backButton

            objectName: "webViewBack"
            anchors.bottom: parent.bottom
            width: 56
            height: 100 * page.u

            KitIcon {
                anchors.centerIn: parent
                name: "back"
                size: 18
                color: Theme.navBarForeground
            }
            TapHandler { onTapped: page.controller.close() }
        }

        Text {
            objectName: "webViewTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.bottom
            height: 100 * page.u
            width: parent.width - 2 * backButton.width
            verticalAlignment: Text.AlignVCenter
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            textFormat: Text.PlainText
            text: page.controller.title
            font.pixelSize: Theme.navBarTitleSize
            font.weight: Theme.navBarTitleWeight
            color: Theme.navBarTitleColor
        }
    }

    Text {
        objectName: "webViewNoData"
        visible: page.controller.src.length === 0
        anchors.centerIn: parent
        text: I18n.t("common.noData")
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontSizeSubhead
        color: Theme.textSecondary
    }

    Loader {
        id: webView

        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    }
}
