import QtQuick
import Vantorell.Ui
import Vantorell.Login

// The language chip at the top right of the sign-in pages: the current language choice;
// a tap opens the language sheet.
HoverHighlight {
    id: chip

    readonly property real unit: Rpx.unit

    radius: height / 2

    Rectangle {
        objectName: "authLanguageChip"
        width: row.implicitWidth + 36 * chip.unit
        height: 60 * chip.unit
        radius: height / 2
        color: Theme.surface
        border.width: 1
        border.color: Theme.dividerStrong

        Row {
            id: row

            anchors.centerIn: parent
            spacing: 8 * chip.unit

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "language"
                size: 30 * chip.unit
                lineWidth: 1.8
                color: Theme.authTextBody
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: LanguagePicker.label
                textFormat: Text.PlainText
                color: Theme.textBody
                font.pixelSize: Theme.rpxFontSizeSmall * chip.unit
            }

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevronDown"
                size: 26 * chip.unit
                color: Theme.authTextBody
            }
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: LanguagePicker.pick(chip)
        }
    }
}
