import QtQuick
import Vantorell.Ui

// The brand block: the logo on a white rounded tile, the site name and an optional intro.
Column {
    id: brand

    property string siteName
    property string intro

    readonly property real unit: Rpx.unit

    width: parent ? parent.width : implicitWidth
    spacing: 18 * unit

    Item {
        anchors.horizontalCenter: parent.horizontalCenter
        width: tile.width
        height: tile.height

        ElevationShadow {
            anchors.fill: tile
            radius: tile.radius
            elevation: 10
            strength: 0.12
        }

        Rectangle {
            id: tile

            width: 152 * brand.unit + 24 * brand.unit
            height: width
            radius: 40 * brand.unit
            color: Theme.surface

            RoundedImage {
                objectName: "authLogo"
                anchors.centerIn: parent
                width: 152 * brand.unit
                height: 152 * brand.unit
                radius: 32 * brand.unit
                source: "qrc:/assets/images/logo.png"
            }
        }
    }

    Text {
        width: parent.width
        text: brand.siteName
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: 46 * brand.unit
        font.weight: Font.DemiBold
    }

    Text {
        visible: brand.intro.length > 0
        width: parent.width
        text: brand.intro
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        color: Theme.authTextSecondary
        font.pixelSize: Theme.rpxFontSizeFootnote * brand.unit
    }
}
