pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.GroupCall

// The running group call's room, live: the room and its two sessions, what I publish, the
// speaker, the subscriptions, the counters and the timeline (failures in red); copies the
// room's plain-text summary.
Item {
    id: sheet

    required property GroupCallDiagnosticsModel model

    signal done(var result)

    width: parent ? parent.width : 480
    implicitHeight: Math.min(title.implicitHeight + column.implicitHeight + footer.implicitHeight + 20,
                             (Window.height > 0 ? Window.height : 800) * 0.8)

    component Section: Column {
        id: section

        property string heading
        // [{ text, failure }]
        property var lines: []

        width: parent ? parent.width : 0
        spacing: 4

        Text {
            width: parent.width
            text: section.heading
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: Theme.fontSizeBody
            color: Theme.text
        }
        Repeater {
            model: section.lines

            Text {
                required property var modelData

                width: section.width
                text: modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: Theme.fontSizeFootnote
                color: modelData.failure ? Theme.error : Theme.textSecondary
            }
        }
    }

    function plain(list: var): var {
        return list.map(t => ({ text: t, failure: false }))
    }

    Text {
        id: title

        objectName: "groupDiagTitle"
        anchors.top: parent.top
        anchors.topMargin: 20
        anchors.horizontalCenter: parent.horizontalCenter
        text: I18n.t("group.diagnostics")
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: Theme.fontSizeTitle
        color: Theme.text
    }

    Flickable {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: title.bottom
        anchors.bottom: footer.top
        contentHeight: column.implicitHeight
        clip: true
        interactive: contentHeight > height

        Column {
            id: column

            x: 20
            width: sheet.width - 40
            topPadding: 14
            bottomPadding: 14
            spacing: 14

            Section {
                objectName: "groupDiagRoom"
                heading: I18n.t("group.diagRoom")
                lines: sheet.plain(sheet.model.room)
            }
            Section {
                objectName: "groupDiagSubs"
                heading: I18n.t("group.diagSubs")
                lines: sheet.plain(sheet.model.subscriptions)
            }
            Section {
                objectName: "groupDiagCounters"
                heading: I18n.t("group.diagCounters")
                lines: sheet.plain([sheet.model.counters])
            }
            Section {
                objectName: "groupDiagTimeline"
                heading: I18n.t("call.diagTimeline")
                lines: sheet.model.timeline
            }
        }
    }

    Column {
        id: footer

        x: 20
        width: sheet.width - 40
        anchors.bottom: parent.bottom
        bottomPadding: 20
        spacing: 14

        Rectangle {
            width: parent.width
            height: Theme.dividerThickness
            color: Theme.divider
        }

        Row {
            width: parent.width
            spacing: 12

            Pill {
                objectName: "groupDiagCopy"
                width: (parent.width - 12) / 2
                label: I18n.t("call.diagCopy")
                onTapped: sheet.model.copy()
            }
            Pill {
                objectName: "groupDiagClose"
                width: (parent.width - 12) / 2
                label: I18n.t("common.close")
                onTapped: sheet.done(undefined)
            }
        }
    }

    component Pill: Rectangle {
        id: pill

        property string label

        signal tapped

        height: 44
        radius: height / 2
        color: Theme.callDiagButton

        Text {
            anchors.centerIn: parent
            text: pill.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeLarge
            color: Theme.textInverse
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.tapped()
        }
    }
}
