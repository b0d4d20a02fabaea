import QtQuick
import Vantorell.Ui

// The websocket's state above the list while it is not connected: connecting (grey sync
// sign) or disconnected (red sign). Tapping it reconnects.
Rectangle {
    id: row

    // False: the connecting row.
    property bool disconnected: false
    property real unit: 1

    signal tapped()

    implicitHeight: Math.max(80 * unit, label.implicitHeight + 24 * unit)
    color: tap.pressed ? Theme.surfacePressed : Theme.surface

    Image {
        id: sign

        x: 30 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 34 * row.unit
        height: width
        sourceSize.width: width
        sourceSize.height: height
        // Nothing is loaded while the row is hidden, as it is on most pages.
        source: !row.visible ? "" : row.disconnected ? "assets/info.svg" : "assets/sync.svg"
    }

    Text {
        id: label

        objectName: "connectionText"
        anchors.left: sign.right
        anchors.leftMargin: 16 * row.unit
        anchors.right: again.left
        anchors.rightMargin: 16 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        text: !row.visible ? "" : row.disconnected ? I18n.t("chat.wsDisconnect") : I18n.t("chat.wsConnecting")
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, row.unit, DesktopFlags.features)
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
    }

    Image {
        id: again

        anchors.right: parent.right
        anchors.rightMargin: 30 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        width: 34 * row.unit
        height: width
        sourceSize.width: width
        sourceSize.height: height
        source: row.visible ? "assets/refresh.svg" : ""
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 0.5
        color: Theme.dividerStrong
    }

    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }

    TapHandler {
        id: tap

        onTapped: row.tapped()
    }
}
