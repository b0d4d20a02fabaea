import QtQuick
import Vantorell.Ui
import Vantorell.Login

// "<site name> for <platform> <version>" in small grey type, centred.
Text {
    id: footer

    property string siteName

    objectName: "authFooter"
    text: AuthInfo.footer(siteName)
    textFormat: Text.PlainText
    horizontalAlignment: Text.AlignHCenter
    elide: Text.ElideRight
    color: Theme.authTextHint
    font.pixelSize: Theme.rpxFontSizeCaption * Rpx.unit
}
