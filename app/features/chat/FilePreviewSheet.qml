pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui

// How to open a file: its name, one row per offered choice, and close. Answers the chosen
// "local" or "online", or nothing.
Item {
    id: sheet

    required property string title
    // Each { choice, title, subtitle } (translation keys).
    required property var options
    required property real unit

    signal done(var result)

    width: parent ? parent.width : 400
    implicitHeight: Math.min(column.implicitHeight,
                             (Window.window ? Window.window.height : 800) * 0.9)

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            width: parent.width

            Text {
                objectName: "fileSheetTitle"
                x: 30 * sheet.unit
                width: parent.width - 60 * sheet.unit
                topPadding: 24 * sheet.unit
                bottomPadding: 24 * sheet.unit
                text: sheet.title
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textBody
                font.pixelSize: Theme.rpxFontSizeBody * sheet.unit
            }
            Repeater {
                model: sheet.options
                delegate: Item {
                    id: option

                    required property var modelData

                    objectName: "fileOption_" + modelData.choice
                    width: column.width
                    height: texts.implicitHeight + 44 * sheet.unit
                    HoverHighlight { anchors.fill: parent }
                    Column {
                        id: texts

                        x: 30 * sheet.unit
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6 * sheet.unit
                        Text {
                            text: I18n.t(option.modelData.title)
                            textFormat: Text.PlainText
                            color: Theme.textBody
                            font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
                        }
                        Text {
                            text: I18n.t(option.modelData.subtitle)
                            textFormat: Text.PlainText
                            color: Theme.textSecondary
                            font.pixelSize: Theme.rpxFontSizeSmall * sheet.unit
                        }
                    }
                    TapHandler { onTapped: sheet.done(option.modelData.choice) }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Item {
                objectName: "fileSheetClose"
                width: parent.width
                height: 100 * sheet.unit
                Text {
                    anchors.centerIn: parent
                    text: I18n.t("common.close")
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: Theme.rpxFontSizeSubhead * sheet.unit
                }
                TapHandler { onTapped: sheet.done(undefined) }
            }
            Item { width: 1; height: Rpx.bottomSafeHeight }
        }
    }
}
