import QtQuick
import Vantorell.Ui

// One tab in the web window's strip: its label on one line and a close mark at the right.
Rectangle {
    id: chip

    required property int tabId
    required property string label
    required property bool active

    signal activated(int tabId)
    signal closed(int tabId)

    width: 180
    height: 38
    color: chip.active ? Theme.surface : (hover.hovered ? Theme.dividerStrong : "transparent")

    HoverHandler { id: hover }
    TapHandler { onTapped: chip.activated(chip.tabId) }

    Text {
        anchors { left: parent.left; leftMargin: 12; right: closeMark.left; rightMargin: 4 }
        anchors.verticalCenter: parent.verticalCenter
        text: chip.label
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: Theme.fontSizeFootnote
        font.weight: chip.active ? Font.DemiBold : Font.Normal
        color: Theme.text
    }

    Rectangle {
        id: closeMark

        objectName: "webTabClose"
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        width: 22
        height: 22
        radius: Theme.radiusSmall
        color: closeHover.hovered ? Theme.controlBorder : "transparent"

        KitIcon {
            anchors.centerIn: parent
            name: "close"
            size: 12
            color: Theme.textStrong
        }
        HoverHandler { id: closeHover }
        TapHandler { onTapped: chip.closed(chip.tabId) }
        HoverTip {
            target: closeMark
            text: I18n.t("webview.closeTab")
            shown: closeHover.hovered
        }
    }

    Rectangle {
        anchors { right: parent.right; top: parent.top; bottom: parent.bottom; margins: 10 }
        width: 1
        color: Theme.border
        visible: !chip.active
    }
}
