pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vantorell.Ui
import Vantorell.ChatPanels

// Picks the friend whose contact card goes into the chat: cancel and complete, the search
// field, and the friends that match it.
Item {
    id: sheet

    required property ContactCardPickerController controller
    // Design unit, no larger than on a 750-wide window so desktop panels keep their size.
    property real unit: Math.min(Rpx.unit, 1)
    property real windowHeight: 800
    signal done(var result)

    objectName: "contactCardPicker"
    implicitWidth: 640
    implicitHeight: windowHeight * 0.7

    Connections {
        target: sheet.controller

        function onChosen() {
            sheet.done(true)
        }
        function onCancelled() {
            sheet.done(false)
        }
    }

    Item {
        id: header

        width: parent.width
        height: 90 * sheet.unit

        Text {
            objectName: "pickerCancel"
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t("common.cancel")
            textFormat: Text.PlainText
            color: Theme.textBody
            font.pixelSize: Theme.fontSizeSubhead
            TapHandler {
                onTapped: sheet.controller.cancel()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        Text {
            anchors.centerIn: parent
            text: I18n.t("message.shareTo")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "pickerComplete"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: I18n.t("common.complete")
            textFormat: Text.PlainText
            color: Theme.primary
            font.pixelSize: Theme.fontSizeSubhead
            TapHandler {
                onTapped: sheet.controller.complete()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }

    Rectangle {
        id: searchBox

        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 12
        anchors.topMargin: 0
        height: Math.max(34, 64 * sheet.unit)
        radius: height / 2
        color: Theme.surfacePressed

        KitIcon {
            id: searchIcon

            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            path: PanelPaths.search
            size: 16
            color: Theme.textSecondary
        }
        TextField {
            objectName: "pickerSearch"
            anchors.left: searchIcon.right
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: 6
            anchors.rightMargin: 12
            placeholderText: I18n.t("common.keywords")
            background: null
            font.pixelSize: Theme.fontSizeBody
            text: sheet.controller.search
            onTextEdited: sheet.controller.search = text
        }
    }

    ListView {
        id: list

        objectName: "pickerList"
        anchors.top: searchBox.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true
        model: sheet.controller.rows
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        delegate: Rectangle {
            id: row

            required property int index
            required property string name
            required property string avatar
            required property bool selected

            width: list.width
            height: Math.max(52, 80 * sheet.unit + 20)
            color: rowHover.hovered ? Theme.surfaceSubtle : Theme.surface

            ContactAvatar {
                id: avatarBox

                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                avatarUrl: row.avatar
                circular: sheet.controller.circularAvatars
                sizePx: Math.max(36, 80 * sheet.unit)
            }
            Text {
                anchors.left: avatarBox.right
                anchors.leftMargin: 12
                anchors.right: mark.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.fontSizeSubhead
                color: Theme.text
            }
            SelectionMark {
                id: mark

                objectName: "pickerMark" + row.index
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                selected: row.selected
                size: 22
            }
            HoverHandler {
                id: rowHover

                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                onTapped: sheet.controller.select(row.index)
            }
        }
    }

    CircularSpinner {
        anchors.centerIn: list
        width: 24
        height: 24
        visible: !sheet.controller.loaded
    }
    Text {
        objectName: "pickerEmpty"
        anchors.centerIn: list
        visible: sheet.controller.loaded && list.count === 0
        text: I18n.t("common.noData")
        textFormat: Text.PlainText
        color: Theme.textSecondary
        font.pixelSize: Theme.fontSizeBody
    }
}
