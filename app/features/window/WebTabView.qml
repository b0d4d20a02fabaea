import QtQuick
import Vantorell.Ui
import Vantorell.Shell

// One tab's page: the web view for its address with a thin progress bar while it loads, or
// the failure text with a retry that makes the web view anew.
Item {
    id: view

    required property string url

    property int progress: 0
    property string error: ""

    signal titleReceived(string title)

    Rectangle {
        objectName: "webTabProgress"
        z: 1
        anchors { left: parent.left; top: parent.top }
        visible: view.progress > 0 && view.progress < 100
        height: 3
        width: parent.width * view.progress / 100
        color: Theme.primary
    }

    Loader {
        id: page

        anchors.fill: parent
        active: view.error === ""
        sourceComponent: webPage
    }

    Component {
        id: webPage

        HostedWebView {}
    }

    // The view is fed from out here: a component's own scope does not reach this item's ids.
    Binding {
        target: page.item
        property: "url"
        value: view.url
        when: page.item !== null
    }
    Connections {
        target: page.item
        ignoreUnknownSignals: true
        function onProgress(percent) {
            if (percent !== view.progress)
                view.progress = percent
        }
        function onError(message) { view.error = message }
        function onTitleReceived(title) { view.titleReceived(title) }
    }

    Column {
        objectName: "webTabFailure"
        anchors.centerIn: parent
        visible: view.error !== ""
        spacing: 20

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("common.loadFailed")
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeSubhead
            color: Theme.textSecondary
        }
        KitButton {
            objectName: "webTabRetry"
            kind: "outlined"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("common.retry")
            onClicked: {
                view.error = ""
                view.progress = 0
            }
        }
    }
}
