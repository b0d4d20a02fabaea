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
        radius: 20 * box.unit
        color: "#F0FAF4"
        border.width: 1
        border.color: "#CDEFD9"

        Row {
            id: content

            x: 28 * box.unit
            y: 24 * box.unit
            width: parent.width - 56 * box.unit
            spacing: 16 * box.unit

            LoginGlyph {
                name: "info"
                size: 34 * box.unit
                color: "#07C160"
            }

            Column {
                width: parent.width - 34 * box.unit - parent.spacing
                spacing: 8 * box.unit

                Text {
                    width: parent.width
                    text: I18n.t("user.demoHintTitle")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#1A1A1A"
                    font.pixelSize: 26 * box.unit
                    font.weight: Font.DemiBold
                }

                Text {
                    width: parent.width
                    text: I18n.t("user.demoHintAccount")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#5F6470"
                    font.pixelSize: 24 * box.unit
                }

                Text {
                    width: parent.width
                    text: I18n.t("user.demoHintPassword")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#5F6470"
                    font.pixelSize: 24 * box.unit
                }
            }
        }
    }
}
