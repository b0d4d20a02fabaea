import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The QR sign-in panel of the desktop sign-in view: the code of the view's QR session in a
// framed box (or its connecting, confirmed or failed state), the hint and the link to the
// other ways of signing in.
Rectangle {
    id: panel

    required property DesktopLoginController controller
    readonly property alias waysLinkItem: waysLink

    // The ways link was tapped.
    signal waysClicked()

    objectName: "qrPanel"
    height: content.implicitHeight + 80
    radius: 16
    color: Theme.surface
    border.width: 1
    border.color: Theme.divider

    Column {
        id: content

        y: 40
        width: parent.width
        spacing: 0

        Text {
            width: parent.width
            text: I18n.t("desktop.scanLogin")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Item { width: 1; height: 24 }

        Rectangle {
            id: box

            objectName: "qrBox"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 232
            height: 232
            radius: Theme.radiusXLarge
            color: Theme.surface
            border.width: 1
            border.color: Theme.dividerStrong

            readonly property string phase: panel.controller.qrPhase

            Column {
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 12
                visible: box.phase === "connecting"

                CircularSpinner {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 28
                    height: 28
                    color: Theme.positive
                    strokeWidth: 2
                }

                Text {
                    width: parent.width
                    text: I18n.t("desktop.qrConnecting")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.authTextSecondary
                    font.pixelSize: Theme.fontSizeFootnote
                }
            }

            QrCodeItem {
                id: code

                objectName: "qrCode"
                anchors.centerIn: parent
                width: 200
                height: 200
                visible: box.phase === "waiting" && valid
                text: box.phase === "waiting" ? panel.controller.qrUrl : ""
            }

            LoginGlyph {
                anchors.centerIn: parent
                visible: box.phase === "waiting" && !code.valid && panel.controller.qrUrl !== ""
                name: "qr"
                size: 96
                lineWidth: 1.4
                color: Theme.controlBorder
            }

            Column {
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 12
                visible: box.phase === "confirmed"

                LoginGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "checkCircle"
                    size: 56
                    color: Theme.positive
                }

                Text {
                    width: parent.width
                    text: I18n.t("user.qrLoginOk")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.fontSizeSubhead
                }
            }

            Column {
                anchors.centerIn: parent
                width: parent.width - 32
                spacing: 10
                visible: box.phase === "failed"

                LoginGlyph {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "offline"
                    size: 44
                    color: Theme.authIcon
                }

                Text {
                    width: parent.width
                    text: panel.controller.qrMessage !== "" ? panel.controller.qrMessage
                                                           : I18n.t("desktop.qrFailed")
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    maximumLineCount: 4
                    elide: Text.ElideRight
                    color: Theme.authTextBody
                    font.pixelSize: Theme.fontSizeFootnote
                }

                AuthTextLink {
                    objectName: "qrRefresh"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: I18n.t("desktop.qrRefresh")
                    onClicked: panel.controller.refreshQr()
                }
            }
        }

        Item { width: 1; height: 20 }

        Text {
            width: parent.width - 48
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("desktop.scanLoginHint")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.authTextSecondary
            font.pixelSize: Theme.fontSizeBody
        }

        Item { width: 1; height: 20 }

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.max(waysLink.width, checkingRow.implicitWidth)
            height: Math.max(waysLink.height, checkingRow.implicitHeight)

            AuthTextLink {
                id: waysLink

                objectName: "otherWaysLink"
                anchors.centerIn: parent
                visible: !panel.controller.checking
                label: I18n.t("desktop.otherLoginWays")
                onClicked: panel.waysClicked()
            }

            Row {
                id: checkingRow

                anchors.centerIn: parent
                visible: panel.controller.checking
                spacing: 8

                CircularSpinner {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    color: Theme.authTextSecondary
                    strokeWidth: 2
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("desktop.otherLoginWays")
                    textFormat: Text.PlainText
                    color: Theme.authTextSecondary
                    font.pixelSize: Theme.fontSizeTitle
                }
            }
        }
    }
}
