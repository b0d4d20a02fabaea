pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The call's diagnostics, live: the verdict, candidates, connection, ICE servers, signals and
// the timeline; copy or export the report. With no call recorded: one line and "close".
Item {
    id: sheet

    required property CallDiagnosticsSheetModel model

    signal done(var result)

    width: parent ? parent.width : 480
    implicitHeight: Math.min(column.implicitHeight + footer.implicitHeight,
                             (Window.height > 0 ? Window.height : 800) * 0.8)

    component Section: Column {
        id: section

        property string title
        property var lines: []

        width: parent ? parent.width : 0
        spacing: 4

        Text {
            width: parent.width
            text: section.title
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: Theme.fontSizeBody
            color: Theme.text
        }
        Repeater {
            model: section.lines

            Text {
                required property string modelData

                width: section.width
                text: modelData
                textFormat: Text.PlainText
                wrapMode: Text.WrapAnywhere
                font.pixelSize: Theme.fontSizeFootnote
                color: Theme.textStrong
            }
        }
    }

    component Pill: Rectangle {
        id: pill

        property string label
        property bool active: true

        signal tapped

        height: 44
        radius: height / 2
        color: active ? Theme.callDiagButton : Theme.callDiagButtonDisabled

        Text {
            anchors.centerIn: parent
            text: pill.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeLarge
            color: Theme.textInverse
        }
        MouseArea {
            anchors.fill: parent
            enabled: pill.active
            cursorShape: Qt.PointingHandCursor
            onClicked: pill.tapped()
        }
    }

    Flickable {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        contentHeight: column.implicitHeight
        clip: true
        interactive: contentHeight > height

        Column {
            id: column

            x: 20
            width: sheet.width - 40
            topPadding: 20
            bottomPadding: 20
            spacing: 14

            Column {
                width: parent.width
                spacing: 4

                Text {
                    objectName: "diagTitle"
                    width: parent.width
                    text: I18n.t("call.diagnostics")
                    textFormat: Text.PlainText
                    font.bold: true
                    font.pixelSize: Theme.fontSizeTitle
                    color: Theme.text
                }
                Text {
                    objectName: "diagSubtitle"
                    visible: sheet.model.recorded
                    width: parent.width
                    text: sheet.model.subtitle
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.fontSizeFootnote
                    color: Theme.textSecondary
                }
            }

            Text {
                objectName: "diagEmpty"
                visible: !sheet.model.recorded
                width: parent.width
                text: I18n.t("call.diagEmpty")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.fontSizeBody
                color: Theme.textSecondary
            }

            Rectangle {
                id: verdict

                readonly property color tone: sheet.model.tone === "connected" ? Theme.callDiagConnected
                                            : sheet.model.tone === "relayed" ? Theme.callDiagRelayed
                                                                             : Theme.callDiagNeutral

                objectName: "diagVerdict"
                visible: sheet.model.recorded
                width: parent.width
                height: verdictText.implicitHeight + 20
                radius: Theme.radiusLarge
                color: Qt.rgba(verdict.tone.r, verdict.tone.g, verdict.tone.b, 0.08)

                Text {
                    id: verdictText

                    x: 10
                    y: 10
                    width: parent.width - 20
                    text: sheet.model.verdict
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.fontSizeBody
                    color: verdict.tone
                }
            }

            Section {
                objectName: "diagCandidates"
                visible: sheet.model.recorded
                title: I18n.t("call.diagCandidates")
                lines: [sheet.model.candidates]
            }
            Section {
                objectName: "diagConnection"
                visible: sheet.model.recorded
                title: I18n.t("call.diagConnection")
                lines: sheet.model.connection
            }
            Section {
                objectName: "diagIceServers"
                visible: sheet.model.recorded && sheet.model.iceServers.length > 0
                title: I18n.t("call.diagIceServers")
                lines: sheet.model.iceServers
            }
            Section {
                objectName: "diagSignals"
                visible: sheet.model.recorded
                title: I18n.t("call.diagSignals")
                lines: [sheet.model.signalLine]
            }
            Section {
                objectName: "diagTimeline"
                visible: sheet.model.recorded
                title: I18n.t("call.diagTimeline")
                lines: sheet.model.timeline
            }
        }
    }

    // The footer stays in view below the scrolling sections.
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
                objectName: "diagCopy"
                visible: sheet.model.recorded
                width: (parent.width - 12) / 2
                label: I18n.t("call.diagCopy")
                onTapped: sheet.model.copy()
            }
            Pill {
                objectName: "diagExport"
                visible: sheet.model.recorded
                width: (parent.width - 12) / 2
                active: !sheet.model.exporting
                label: I18n.t(sheet.model.exporting ? "call.diagExporting" : "call.diagExport")
                onTapped: sheet.model.exportReport()
            }
            Pill {
                objectName: "diagClose"
                visible: !sheet.model.recorded
                width: parent.width
                label: I18n.t("common.close")
                onTapped: sheet.done(undefined)
            }
        }
    }
}
