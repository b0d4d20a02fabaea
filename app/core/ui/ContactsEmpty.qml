import QtQuick
import Vantorell.Ui

// The empty-state picture, with an optional caption under it.
Column {
    id: empty

    property string caption

    spacing: 20 * Rpx.unit

    Image {
        objectName: "emptyPicture"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 240 * Rpx.unit
        height: width * 0.75
        source: "qrc:/assets/images/empty.svg"
        sourceSize.width: Math.ceil(width * 2)
        sourceSize.height: Math.ceil(height * 2)
        fillMode: Image.PreserveAspectFit
    }

    Text {
        objectName: "emptyCaption"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: empty.caption.length > 0
        text: empty.caption
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.rpxFontSizeFootnote * Rpx.unit
    }
}
