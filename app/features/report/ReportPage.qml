import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Report

// The full report page (the about page's complaint): what is reported when there is
// something, the five reasons, the detail and the hint, and the submit button at the bottom.
Rectangle {
    id: page

    required property ReportPageController controller
    // The route's arguments; the controller was built from them.
    property string target
    property string titleKey

    readonly property ReportFormController form: controller.form
    readonly property real unit: Rpx.unit

    color: Theme.pageBackground

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.pageBackground

        Rectangle {
            objectName: "reportBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            width: 36
            height: 36
            radius: Theme.radiusSmall
            visible: page.controller.canGoBack
            color: backHover.hovered ? Theme.hoverOverlay : "transparent"

            KitIcon {
                anchors.centerIn: parent
                name: "back"
                size: 20
            }

            HoverHandler {
                id: backHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.goBack()
            }
        }

        Text {
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 100)
            text: page.form.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }
    }

    Flickable {
        id: scroller

        anchors.top: bar.bottom
        anchors.bottom: footer.top
        width: parent.width
        contentHeight: column.implicitHeight + 40 * page.unit
        clip: true
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column

            y: 20 * page.unit
            width: scroller.width
            spacing: 20 * page.unit

            Rectangle {
                objectName: "reportTargetBlock"
                width: parent.width
                visible: page.form.hasTarget
                height: targetColumn.implicitHeight + 48 * page.unit
                color: Theme.surface

                Column {
                    id: targetColumn

                    x: 30 * page.unit
                    y: 24 * page.unit
                    width: parent.width - 60 * page.unit
                    spacing: 12 * page.unit

                    Text {
                        width: parent.width
                        text: page.form.targetLine
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        font.pixelSize: Theme.rpxFontSizeSubhead * page.unit
                        color: Theme.text
                    }

                    Text {
                        width: parent.width
                        visible: page.form.preview.length > 0
                        text: page.form.preview
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 3
                        lineHeight: 1.5
                        font.pixelSize: Theme.rpxFontSizeFootnote * page.unit
                        color: Theme.textSecondary
                    }
                }
            }

            Column {
                width: parent.width

                Repeater {
                    model: page.form.reasons

                    ReportReasonRow {
                        width: parent ? parent.width : 0
                        color: Theme.surface
                        divider: index < 4
                        objectName: "reportReason" + index
                        onTapped: row => page.form.choose(row)
                    }
                }
            }

            Rectangle {
                width: parent.width
                height: detail.implicitHeight + 20 * page.unit
                color: Theme.surface

                TextArea {
                    id: detail

                    objectName: "report-detail"
                    anchors.fill: parent
                    anchors.leftMargin: 18 * page.unit
                    anchors.rightMargin: 18 * page.unit
                    anchors.topMargin: 10 * page.unit
                    anchors.bottomMargin: 10 * page.unit
                    // Four lines show; longer text scrolls inside the block.
                    implicitHeight: 4 * 1.4 * font.pixelSize + topPadding + bottomPadding
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: Theme.rpxFontSizeSubhead * page.unit
                    color: Theme.text
                    placeholderText: I18n.t("report.detailHint")
                    placeholderTextColor: Theme.textPlaceholder
                    background: null
                    text: page.form.detail
                    onTextChanged: {
                        if (length > page.form.detailLimit)
                            remove(page.form.detailLimit, length)
                        page.form.detail = text
                    }
                }
            }

            Text {
                x: 30 * page.unit
                width: parent.width - 60 * page.unit
                text: I18n.t("report.hint")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: Theme.rpxFontSizeSmall * page.unit
                color: Theme.textSecondary
            }
        }
    }

    Item {
        id: footer

        anchors.bottom: parent.bottom
        width: parent.width
        height: submit.height + 40 * page.unit + Rpx.bottomSafeHeight

        ZavixGreenButton {
            id: submit

            objectName: "report-submit"
            x: 30 * page.unit
            y: 20 * page.unit
            width: parent.width - 60 * page.unit
            text: I18n.t("report.submit")
            busy: page.form.busy
            callback: page.form.chosen >= 0 ? function() { page.form.submit(page) } : null
        }
    }
}
