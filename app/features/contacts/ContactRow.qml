import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// One row of the contact book: an entry with its coloured tile, a letter header, or a
// friend with the avatar.
Item {
    id: row

    required property int index
    required property int kind
    required property string key
    required property string title
    required property string titleKey
    required property string avatar
    required property bool online
    required property string icon
    required property string tileColor
    required property bool highlighted
    property bool circular: false
    property bool presence: false
    property string badge: ""
    signal tapped(int row)

    readonly property bool isHeader: kind === ContactBookModel.Header

    height: isHeader ? 50 * Rpx.unit : 96 * Rpx.unit

    Rectangle {
        anchors.fill: parent
        visible: row.isHeader
        color: Theme.pageBackground

        Text {
            anchors.left: parent.left
            anchors.leftMargin: 30 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: Theme.rpxFontSizeSmall * Rpx.unit
            color: Theme.textMuted
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: !row.isHeader
        color: row.highlighted ? Theme.dividerStrong : (hover.hovered ? Theme.surfaceMuted : Theme.surface)

        HoverHandler {
            id: hover
        }

        TapHandler {
            onTapped: row.tapped(row.index)
        }

        Rectangle {
            id: tile

            x: 30 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            width: 80 * Rpx.unit
            height: width
            radius: Theme.rpxRadiusMedium * Rpx.unit
            visible: row.kind === ContactBookModel.Entry
            color: row.tileColor

            KitIcon {
                anchors.centerIn: parent
                name: row.icon
                size: parent.width * 0.6
                color: Theme.textInverse
            }
        }

        ContactAvatar {
            id: face

            x: 30 * Rpx.unit
            y: (parent.height - 80 * Rpx.unit) / 2
            visible: row.kind === ContactBookModel.Friend
            avatarUrl: visible ? row.avatar : ""
            sizeRpx: 80
            circular: row.circular
            showOnline: row.presence && row.online
        }

        Text {
            id: name

            objectName: "rowTitle"
            anchors.left: parent.left
            anchors.leftMargin: 134 * Rpx.unit
            anchors.right: badgePill.visible ? badgePill.left : parent.right
            // Friends keep clear of the letter bar over the list's right edge.
            anchors.rightMargin: (row.kind === ContactBookModel.Friend ? 60 : 30) * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            text: row.kind === ContactBookModel.Entry ? I18n.t(row.titleKey) : row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.rpxFontSizeSubhead * Rpx.unit
            color: Theme.text
        }

        Rectangle {
            id: badgePill

            objectName: "pendingBadge"
            visible: row.key === "newFriends" && row.badge.length > 0
            anchors.right: parent.right
            anchors.rightMargin: 60 * Rpx.unit
            anchors.verticalCenter: parent.verticalCenter
            height: 36 * Rpx.unit
            width: Math.max(36 * Rpx.unit, badgeText.implicitWidth + 16 * Rpx.unit)
            radius: height / 2
            color: Theme.danger

            Text {
                id: badgeText

                anchors.centerIn: parent
                text: row.badge
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeCaption * Rpx.unit
                color: Theme.textInverse
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: (row.kind === ContactBookModel.Friend ? 140 : 134) * Rpx.unit
            anchors.right: parent.right
            height: 1
            color: Theme.pageBackground
        }
    }
}
