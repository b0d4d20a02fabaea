import QtQuick
import Vantorell.Ui
import Vantorell.Tunora

// The head of a sheet, singer or album page: cover, title, subtitle and meta, the play
// button and an optional second button; over a darkened picture when there is a background.
Item {
    id: header

    property string cover
    property string title
    property string subtitle
    property string meta
    property bool circle: false
    property string background
    property string playLabel
    property bool canPlay: false
    property string extraLabel
    property real unit: Rpx.unit
    readonly property bool dark: background !== ""

    signal play()
    signal extra()

    width: parent ? parent.width : 0
    height: Math.max(220 * unit, texts.height) + 50 * unit

    TunoraCover {
        anchors.fill: parent
        visible: header.dark
        url: header.background
        unit: header.unit
    }

    Rectangle {
        anchors.fill: parent
        visible: header.dark
        color: Theme.musicVeil
    }

    TunoraCover {
        id: coverImage

        x: 30 * header.unit
        y: 30 * header.unit
        url: header.cover
        size: 220
        radius: 16
        circle: header.circle
        shadow: !header.dark
        unit: header.unit
    }

    Column {
        id: texts

        anchors.left: coverImage.right
        anchors.leftMargin: 24 * header.unit
        anchors.right: parent.right
        anchors.rightMargin: 30 * header.unit
        y: 30 * header.unit
        spacing: 10 * header.unit

        Text {
            objectName: "tunoraDetailTitle"
            width: parent.width
            text: header.title
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: header.dark ? Theme.textInverse : Theme.text
            font.pixelSize: Theme.rpxFontSizeTitle * header.unit
            font.weight: Font.DemiBold
        }

        Text {
            objectName: "tunoraDetailSubtitle"
            width: parent.width
            visible: header.subtitle !== ""
            text: header.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            color: header.dark ? Theme.textInverseStrong : Theme.textSecondary
            font.pixelSize: Theme.rpxFontSizeFootnote * header.unit
        }

        Text {
            objectName: "tunoraDetailMeta"
            width: parent.width
            visible: header.meta !== ""
            text: header.meta
            textFormat: Text.PlainText
            color: header.dark ? Theme.textInverseSecondary : Theme.textSecondary
            font.pixelSize: Theme.rpxFontSizeSmall * header.unit
        }

        Row {
            visible: header.canPlay
            spacing: 14 * header.unit
            topPadding: 8 * header.unit

            // The music's green filled play button and the outlined extra (the album's
            // singer), in the kit's desktop button.
            KitButton {
                objectName: "tunoraDetailPlay"
                kind: "filled"
                iconName: "play"
                accent: Theme.musicAccent
                accentPressed: Theme.positivePressed
                text: header.playLabel
                onClicked: header.play()
            }

            KitButton {
                objectName: "tunoraDetailExtra"
                visible: header.extraLabel !== ""
                kind: "outlined"
                accent: header.dark ? Theme.textInverse : Theme.musicAccent
                text: header.extraLabel
                onClicked: header.extra()
            }
        }
    }
}
