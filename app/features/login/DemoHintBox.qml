import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The demo environment's hint under the sign-in card: which accounts to use.
Item {
    id: box

    readonly property real unit: Rpx.unit

    width: parent ? parent.width : implicitWidth
    implicitHeight: panel.height

    Rectangle {
        id: panel

        objectName: "demoHint"
        x: 40 * box.unit
        width: box.width - 80 * box.unit
        height: content.implicitHeight + 48 * box.unit
        radius: Theme.rpxRadiusXLarge * box.unit
        color: Theme.positiveTintLight
        border.width: 1
        border.color: Theme.positiveTintStrong

        Row {
            id: content

            x: 28 * box.unit
            y: 24 * box.unit
            width: parent.width - 56 * box.unit
            spacing: 16 * box.unit

            LoginGlyph {
                name: "info"
                size: 34 * box.unit
                color: Theme.positive
            }

            Column {
                width: parent.width - 34 * box.unit - parent.spacing
                spacing: 8 * box.unit

                Text {
                    width: parent.width
                    text: I18n.t("user.demoHintTitle")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: Theme.rpxFontSizeFootnote * box.unit
                    font.weight: Font.DemiBold
                }

                Text {
                    width: parent.width
                    text: I18n.t("user.demoHintAccount")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.authTextBody
                    font.pixelSize: Theme.rpxFontSizeSmall * box.unit
                }

                Text {
                    width: parent.width
                    text: I18n.t("user.demoHintPassword")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.authTextBody
                    font.pixelSize: Theme.rpxFontSizeSmall * box.unit
                }
            }
        }
    }
}
