import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// One row of the contact book: an entry with its coloured tile, a letter header, or a
// friend with the avatar. Rows are reused across kinds: the parts only some kinds show are
// made on first use, and the list handles the pointer for every row (a tap activates the
// row under it, the hover shades it).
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
    property bool hovered: false
    // The page's layout unit: rows attach none of their own.
    property real unit: 1

    readonly property bool isHeader: kind === ContactBookModel.Header

    height: isHeader ? 50 * row.unit : 96 * row.unit

    Loader {
        anchors.fill: parent
        active: row.isHeader
        visible: active
        sourceComponent: Rectangle {
            color: Theme.pageBackground

            Text {
                anchors.left: parent.left
                anchors.leftMargin: 30 * row.unit
                anchors.verticalCenter: parent.verticalCenter
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: Theme.rpxFontSizeSmall * row.unit
                color: Theme.textMuted
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: !row.isHeader
        color: row.highlighted ? Theme.dividerStrong : (row.hovered ? Theme.surfaceMuted : Theme.surface)

        Loader {
            x: 30 * row.unit
            anchors.verticalCenter: parent.verticalCenter
            active: row.kind === ContactBookModel.Entry
            visible: active
            sourceComponent: Rectangle {
                width: 80 * row.unit
                height: width
                radius: Theme.rpxRadiusMedium * row.unit
                color: row.tileColor

                KitIcon {
                    anchors.centerIn: parent
                    name: row.icon
                    size: parent.width * 0.6
                    color: Theme.textInverse
                }
            }
        }

        ContactAvatar {
            id: face

            x: 30 * row.unit
            y: (parent.height - 80 * row.unit) / 2
            visible: row.kind === ContactBookModel.Friend
            avatarUrl: visible ? row.avatar : ""
            sizeRpx: 80
            unit: row.unit
            circular: row.circular
            showOnline: row.presence && row.online
        }

        Text {
            id: name

            objectName: "rowTitle"
            anchors.left: parent.left
            anchors.leftMargin: 134 * row.unit
            anchors.right: badgePill.visible ? badgePill.left : parent.right
            // Friends keep clear of the letter bar over the list's right edge.
            anchors.rightMargin: (row.kind === ContactBookModel.Friend ? 60 : 30) * row.unit
            anchors.verticalCenter: parent.verticalCenter
            text: row.kind === ContactBookModel.Entry ? I18n.t(row.titleKey) : row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.rpxFontSizeSubhead * row.unit
            color: Theme.text
        }

        Loader {
            id: badgePill

            anchors.right: parent.right
            anchors.rightMargin: 60 * row.unit
            anchors.verticalCenter: parent.verticalCenter
            active: row.key === "newFriends" && row.badge.length > 0
            visible: active
            sourceComponent: Rectangle {
                objectName: "pendingBadge"
                height: 36 * row.unit
                width: Math.max(36 * row.unit, badgeText.implicitWidth + 16 * row.unit)
                radius: height / 2
                color: Theme.danger

                Text {
                    id: badgeText

                    anchors.centerIn: parent
                    text: row.badge
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.rpxFontSizeCaption * row.unit
                    color: Theme.textInverse
                }
            }
        }

        Rectangle {
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: (row.kind === ContactBookModel.Friend ? 140 : 134) * row.unit
            anchors.right: parent.right
            height: 1
            color: Theme.pageBackground
        }
    }
}
