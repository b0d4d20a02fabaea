pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Call

// The screen-share picker: the screens, then the windows, each with its picture; a tap shares
// that source. The sound switch is offered when `allowAudio` is set. Answers
// { sourceId, withAudio }, nothing when dismissed.
Item {
    id: sheet

    required property ScreenShareSourceModel sources
    property bool allowAudio: true
    property bool withAudio: false

    signal done(var result)

    width: parent ? parent.width : 420
    implicitHeight: column.implicitHeight

    Column {
        id: column

        width: parent.width
        topPadding: 16
        bottomPadding: 16

        Text {
            objectName: "sharePickerTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            bottomPadding: 12
            text: I18n.t("call.screenShare")
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: Theme.fontSizeTitle
            color: Theme.text
        }

        ListView {
            id: list

            width: parent.width
            height: Math.min(contentHeight, 6 * 66)
            clip: true
            interactive: contentHeight > height
            model: sheet.sources

            delegate: Item {
                id: row

                required property string sourceId
                required property string label
                required property var thumbnail

                objectName: "shareSource_" + sourceId
                width: list.width
                height: 66

                Rectangle {
                    anchors.fill: parent
                    color: rowArea.containsMouse ? Theme.hoverOverlay : "transparent"
                }

                Rectangle {
                    id: box

                    x: 16
                    anchors.verticalCenter: parent.verticalCenter
                    width: 96
                    height: 54
                    radius: Theme.radiusSmall
                    color: Theme.callThumbBackground
                    clip: true

                    CallThumbnail {
                        id: picture

                        anchors.fill: parent
                        image: row.thumbnail
                    }
                    KitIcon {
                        anchors.centerIn: parent
                        visible: picture.empty
                        name: "desktopWindow"
                        size: 24
                        color: Theme.textTertiary
                    }
                }
                Text {
                    anchors.left: box.right
                    anchors.leftMargin: 12
                    anchors.right: parent.right
                    anchors.rightMargin: 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    font.pixelSize: Theme.fontSizeBody
                    color: Theme.textBody
                }
                MouseArea {
                    id: rowArea

                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sheet.done({ sourceId: row.sourceId, withAudio: sheet.withAudio })
                }
            }
        }

        Item {
            visible: sheet.allowAudio
            width: parent.width
            height: visible ? audioColumn.implicitHeight + 16 : 0

            Column {
                id: audioColumn

                x: 16
                y: 8
                width: parent.width - 32 - audioSwitch.width

                Text {
                    width: parent.width
                    text: I18n.t("call.shareAudio")
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontSizeBody
                    color: Theme.textBody
                }
                Text {
                    width: parent.width
                    text: I18n.t("call.shareAudioHint")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontSizeCaption
                    color: Theme.textSecondary
                }
            }
            Switch {
                id: audioSwitch

                objectName: "shareAudioSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                checked: sheet.withAudio
                onToggled: sheet.withAudio = audioSwitch.checked
            }
        }
    }
}
