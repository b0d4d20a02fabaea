import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Report

// The report sheet: what is reported, the five reasons, an optional detail and the hint,
// then cancel and submit. Closes with true only after an accepted report.
Item {
    id: sheet

    required property ReportFormController controller

    readonly property real unit: Rpx.unit

    signal done(var result)

    implicitWidth: 600
    implicitHeight: column.implicitHeight + 40 * unit + footer.height + Rpx.bottomSafeHeight

    Connections {
        target: sheet.controller

        function onFinished(sent) {
            sheet.done(sent)
        }
    }

    Flickable {
        objectName: "reportBody"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        contentHeight: column.implicitHeight + 40 * sheet.unit
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height

        Column {
            id: column

            x: 30 * sheet.unit
            y: 30 * sheet.unit
            width: sheet.width - 60 * sheet.unit
            spacing: 20 * sheet.unit

            Text {
                width: parent.width
                text: sheet.controller.title
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                font.pixelSize: Theme.rpxFontSizeLarge * sheet.unit
                font.weight: Font.DemiBold
                color: Theme.text
            }

            Text {
                objectName: "reportTargetLine"
                width: parent.width
                visible: sheet.controller.hasTarget
                text: sheet.controller.targetLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
                color: Theme.textBody
            }

            Rectangle {
                objectName: "reportPreview"
                width: parent.width
                visible: sheet.controller.preview.length > 0
                height: previewText.implicitHeight + 32 * sheet.unit
                radius: Theme.rpxRadiusLarge * sheet.unit
                color: Theme.surfaceMuted

                Text {
                    id: previewText

                    x: 20 * sheet.unit
                    y: 16 * sheet.unit
                    width: parent.width - 40 * sheet.unit
                    text: sheet.controller.preview
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: 3
                    font.pixelSize: Theme.rpxFontSizeFootnote * sheet.unit
                    color: Theme.textTertiary
                }
            }

            Column {
                width: parent.width

                Repeater {
                    model: sheet.controller.reasons

                    ReportReasonRow {
                        width: parent ? parent.width : 0
                        sidePadding: 10 * Rpx.unit
                        objectName: "reportReason" + index
                        onTapped: row => sheet.controller.choose(row)
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: detail.implicitHeight + 24 * sheet.unit
                radius: Theme.rpxRadiusLarge * sheet.unit
                color: Theme.surfaceMuted

                TextArea {
                    id: detail

                    objectName: "report-detail"
                    anchors.fill: parent
                    anchors.margins: 4 * sheet.unit
                    // Three lines show; longer text scrolls inside the box.
                    implicitHeight: 3 * 1.4 * font.pixelSize + topPadding + bottomPadding
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
                    color: Theme.text
                    placeholderText: I18n.t("report.detailHint")
                    placeholderTextColor: Theme.textPlaceholder
                    background: null
                    text: sheet.controller.detail
                    onTextChanged: {
                        if (length > sheet.controller.detailLimit)
                            remove(sheet.controller.detailLimit, length)
                        sheet.controller.detail = text
                    }
                }
            }

            Text {
                width: parent.width
                text: I18n.t("report.hint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.rpxFontSizeSmall * sheet.unit
                color: Theme.textSecondary
            }
        }
    }

    // Cancel and submit stay in sight under the body, which scrolls when the window is short.
    Item {
        id: footer

        objectName: "reportFooter"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Rpx.bottomSafeHeight
        height: buttons.implicitHeight + 40 * sheet.unit

        Row {
            id: buttons

            anchors.centerIn: parent
            spacing: 60 * sheet.unit

            KitButton {
                objectName: "reportCancel"
                accent: Theme.textBody
                enabled: !sheet.controller.busy
                text: I18n.t("common.cancel")
                font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
                onClicked: sheet.done(false)
            }

            Button {
                id: submit

                objectName: "report-submit"
                flat: true
                enabled: sheet.controller.canSubmit
                implicitWidth: Math.max(label.implicitWidth, spinner.width) + 40 * sheet.unit
                font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
                onClicked: sheet.controller.submit(sheet)

                contentItem: Item {
                    implicitHeight: label.implicitHeight

                    Text {
                        id: label

                        anchors.centerIn: parent
                        visible: !sheet.controller.busy
                        text: I18n.t("report.submit")
                        textFormat: Text.PlainText
                        font: submit.font
                        color: submit.enabled ? Theme.danger : Theme.controlBorder
                    }

                    CircularSpinner {
                        id: spinner

                        anchors.centerIn: parent
                        visible: sheet.controller.busy
                        width: 30 * sheet.unit
                        height: 30 * sheet.unit
                        color: Theme.danger
                    }
                }
            }
        }
    }
}
