import QtQuick
import Vantorell.Ui
import Vantorell.GroupCall

// The group-call page's header: the group's name, the subtitle (people and duration, or
// joining / reconnecting) and, while my microphone is not on the server, a red warning.
// Centred in the narrow form, at the start on the desktop.
Item {
    id: header

    required property GroupCallPageController controller
    property bool desktop: false
    property real unit: 1

    signal diagnosticsRequested

    implicitHeight: column.implicitHeight + (desktop ? 24 : 40 * unit)

    Column {
        id: column

        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: header.desktop ? 24 : 30 * header.unit
        anchors.rightMargin: anchors.leftMargin
        spacing: header.desktop ? 4 : 8 * header.unit

        Text {
            objectName: "groupCallTitle"
            width: parent.width
            horizontalAlignment: header.desktop ? Text.AlignLeft : Text.AlignHCenter
            text: header.controller.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.bold: true
            color: Theme.callText
            font.pixelSize: header.desktop ? Theme.fontSizeTitle
                                           : Theme.rpxFontSizeHeadline * header.unit
        }
        Text {
            objectName: "groupCallSubtitle"
            width: parent.width
            horizontalAlignment: header.desktop ? Text.AlignLeft : Text.AlignHCenter
            text: header.controller.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.callTextDim
            font.pixelSize: header.desktop ? Theme.fontSizeFootnote
                                           : Theme.rpxFontSizeFootnote * header.unit
        }
        Row {
            objectName: "groupCallMicNotPublished"
            visible: header.controller.micNotPublished
            anchors.horizontalCenter: header.desktop ? undefined : parent.horizontalCenter
            spacing: header.desktop ? 4 : 8 * header.unit

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "micOff"
                size: header.desktop ? 14 : 28 * header.unit
                color: Theme.callHangup
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: I18n.t("group.callMicNotPublished")
                textFormat: Text.PlainText
                color: Theme.callHangup
                font.pixelSize: header.desktop ? Theme.fontSizeCaption
                                               : Theme.rpxFontSizeSmall * header.unit
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse => {
            if (mouse.button === Qt.RightButton)
                header.diagnosticsRequested()
        }
        onPressAndHold: header.diagnosticsRequested()
    }
}
