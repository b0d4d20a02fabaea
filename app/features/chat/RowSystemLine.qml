pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The centred line of a recalled or event message, with the re-edit link under a
// recalled text of the user's own.
Item {
    id: part

    required property MessageBubble row

    width: part.row.width
    height: systemPill.height + 32 * part.row.unit
    Rectangle {
        id: systemPill

        readonly property bool linked: part.row.reeditShown && part.row.message.type === "text"
        anchors.centerIn: parent
        width: Math.min(systemLine.implicitWidth + 24 * part.row.unit
                        + (linked ? reeditLink.implicitWidth + 12 * part.row.unit : 0),
                        part.row.width - 60 * part.row.unit)
        height: systemLine.implicitHeight + 12 * part.row.unit
        radius: Theme.rpxRadiusSmall * part.row.unit
        color: Theme.scrimLight
        Text {
            id: reeditLink

            objectName: "reeditLink"
            visible: systemPill.linked
            anchors { right: parent.right; rightMargin: 12 * part.row.unit; verticalCenter: parent.verticalCenter }
            text: I18n.t("common.reedit")
            textFormat: Text.PlainText
            // The line's own colour, marked as a link by weight and underline: pale
            // blue on the grey pill could hardly be read.
            color: Theme.systemLineLink
            font.underline: true
            font.weight: Font.DemiBold
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeCaption, part.row.unit, DesktopFlags.features)
            TapHandler { onTapped: part.row.reeditRequested() }
        }
        Text {
            id: systemLine

            objectName: "systemLine"
            anchors.verticalCenter: parent.verticalCenter
            x: 12 * part.row.unit
            width: Math.min(implicitWidth, part.row.width - 84 * part.row.unit
                            - (systemPill.linked ? reeditLink.implicitWidth + 12 * part.row.unit : 0))
            text: part.row.message.systemText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textInverse
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeCaption, part.row.unit, DesktopFlags.features)
        }
    }
}
