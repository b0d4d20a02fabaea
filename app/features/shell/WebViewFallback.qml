import QtQuick
import Vantorell.Shell
import Vantorell.Ui

// Stands in for the embedded web view when the engine cannot run: names the address and
// offers the system browser.
Item {
    id: fallback

    property string address
    property string tipText: "webview.desktopTip"
    property string openText: "webview.openInBrowser"

    signal progressed(int percent)
    signal failed(string message)

    // Reported once the page that holds us has finished building (as a loaded page would).
    Timer {
        running: true
        interval: 0
        onTriggered: fallback.progressed(100)
    }

    Column {
        anchors.centerIn: parent
        width: parent.width - 48
        spacing: 0

        // An "open in a new window" mark: a box with an arrow leaving it.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 48
            height: 48

            Rectangle {
                x: 6
                y: 10
                width: 32
                height: 32
                radius: 3
                color: "transparent"
                border.color: Theme.textSecondary
                border.width: 3
            }
            Text {
                x: 22
                y: -6
                text: "↗"
                font.pixelSize: 30
                font.bold: true
                color: Theme.textSecondary
            }
        }

        Item { width: 1; height: 16 }

        Text {
            objectName: "fallbackTip"
            width: parent.width
            text: fallback.tipText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeSubhead
            color: Theme.textBody
        }

        Item { width: 1; height: 8 }

        TextEdit {
            objectName: "fallbackAddress"
            width: parent.width
            height: Math.min(contentHeight, lineHeightProbe.height * 3)
            clip: true
            text: fallback.address
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            horizontalAlignment: TextEdit.AlignHCenter
            wrapMode: TextEdit.WrapAnywhere
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textSecondary

            Text {
                id: lineHeightProbe
                visible: false
                text: "M"
                font.pixelSize: Theme.fontSizeCaption
            }
        }

        Item { width: 1; height: 20 }

        KitButton {
            objectName: "fallbackOpen"
            kind: "outlined"
            anchors.horizontalCenter: parent.horizontalCenter
            text: fallback.openText
            highlighted: true
            onClicked: {
                if (!WebViewHost.openInBrowser(fallback.address))
                    fallback.failed("launch failed")
            }
        }
    }
}
