import QtQuick
import Vantorell.Ui

// The red bar at the top of the conversation list when the platform keeps messages from
// reaching the user; nothing (no height) while healthy, checking or after a failed check.
// Tapping it opens the fix.
Item {
    id: banner

    // The system health notifier of the window.
    required property var health
    readonly property bool shown: health !== null && health.showsBanner === true

    objectName: "systemHealthBanner"
    implicitWidth: parent ? parent.width : 0
    implicitHeight: shown ? bar.implicitHeight : 0
    visible: shown

    Rectangle {
        id: bar

        width: parent.width
        implicitHeight: content.implicitHeight + 28 * Rpx.unit
        color: Theme.dangerTint

        Row {
            id: content

            x: 20 * Rpx.unit
            y: 14 * Rpx.unit
            width: parent.width - 40 * Rpx.unit
            spacing: 10 * Rpx.unit

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "notificationsOff"
                size: 30 * Rpx.unit
                color: Theme.dangerSoft
            }

            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: content.width - 80 * Rpx.unit
                // Laid out only while the bar shows: on most pages it never does.
                text: banner.shown ? I18n.t("system.notNotify") : ""
                textFormat: Text.PlainText
                color: Theme.dangerSoft
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, Rpx.unit, DesktopFlags.features)
                lineHeight: 1.3
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }

            KitIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevronRight"
                size: 30 * Rpx.unit
                color: Theme.textSecondary
            }
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        TapHandler {
            onTapped: banner.health.fixHint()
        }
    }
}
