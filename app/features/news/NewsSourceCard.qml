pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.News

// One source's card: its mark, name and newest time, the lead article (a picture tile or a
// large title), further articles as rows, and the row that shows more.
Rectangle {
    id: card

    // {key, name, color, label, time, hidden, articles: [{id, title, read, image}]}
    required property var group
    required property string moreText

    signal openArticle(string id)
    signal expand(string key)

    readonly property real unit: Rpx.unit
    readonly property var lead: group.articles[0]

    objectName: "newsCard_" + group.key
    height: column.implicitHeight + 48 * unit
    radius: Theme.radiusLarge
    color: Theme.surface

    Column {
        id: column

        x: 24 * card.unit
        y: 24 * card.unit
        width: card.width - 48 * card.unit
        spacing: 20 * card.unit

        Item {
            width: parent.width
            height: 64 * card.unit

            NewsSourceAvatar {
                id: avatar

                color: card.group.color
                label: card.group.label
                size: 64
            }
            Text {
                anchors.left: avatar.right
                anchors.leftMargin: 16 * card.unit
                anchors.right: time.left
                anchors.rightMargin: 16 * card.unit
                anchors.verticalCenter: parent.verticalCenter
                text: card.group.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.text
                font.pixelSize: Theme.fontSizeLarge
                font.weight: Font.DemiBold
            }
            Text {
                id: time

                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.group.time
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSizeCaption
            }
        }

        // The lead article: a picture tile with the title over its shade, or a large title.
        Item {
            objectName: "newsLead_" + card.lead.id
            width: parent.width
            height: card.lead.image !== "" ? width * 9 / 16 : leadTitle.implicitHeight

            MediaImage {
                anchors.fill: parent
                visible: card.lead.image !== "" && !broken
                url: card.lead.image
                decodeSize: Qt.size(750 * 3 * card.unit, 0)
            }
            Rectangle {
                anchors.fill: parent
                visible: card.lead.image !== ""
                gradient: Gradient {
                    GradientStop { position: 0.5; color: "transparent" }
                    GradientStop { position: 1.0; color: Theme.pictureShade }
                }
            }
            Text {
                id: leadTitle

                readonly property bool onPicture: card.lead.image !== ""

                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: onPicture ? 20 * card.unit : 0
                text: card.lead.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                elide: Text.ElideRight
                maximumLineCount: onPicture ? 2 : 3
                color: onPicture ? Theme.textInverse : Theme.text
                style: onPicture ? Text.Raised : Text.Normal
                styleColor: Theme.mediaScrim
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.Bold
            }
            TapHandler {
                onTapped: card.openArticle(card.lead.id)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }

        // A count, not the articles: rows stay while their articles change (a cover, read).
        Repeater {
            model: Math.max(card.group.articles.length - 1, 0)

            Column {
                id: row

                required property int index
                readonly property var modelData: card.group.articles[index + 1]

                width: column.width
                spacing: 20 * card.unit

                Rectangle {
                    width: parent.width
                    height: Theme.dividerThickness
                    color: Theme.divider
                }
                Item {
                    objectName: "newsRow_" + row.modelData.id
                    width: parent.width
                    height: Math.max(title.implicitHeight, thumb.visible ? thumb.height : 0)

                    Rectangle {
                        id: dot

                        anchors.left: parent.left
                        anchors.top: parent.top
                        anchors.topMargin: 12 * card.unit
                        visible: !row.modelData.read
                        width: 12 * card.unit
                        height: width
                        radius: width / 2
                        color: Theme.danger
                        objectName: "newsUnread_" + row.modelData.id
                    }
                    Text {
                        id: title

                        anchors.left: dot.visible ? dot.right : parent.left
                        anchors.leftMargin: dot.visible ? 12 * card.unit : 0
                        anchors.right: thumb.visible ? thumb.left : parent.right
                        anchors.rightMargin: thumb.visible ? 20 * card.unit : 0
                        text: row.modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        elide: Text.ElideRight
                        maximumLineCount: 2
                        color: row.modelData.read ? Theme.textMuted : Theme.text
                        font.pixelSize: Theme.fontSizeSubhead
                    }
                    MediaImage {
                        id: thumb

                        anchors.right: parent.right
                        visible: row.modelData.image !== ""
                        width: 132 * card.unit
                        height: width
                        url: row.modelData.image
                        decodeSize: Qt.size(132 * 3 * card.unit, 132 * 3 * card.unit)
                        layer.enabled: true
                    }
                    TapHandler {
                        onTapped: card.openArticle(row.modelData.id)
                    }
                    HoverHandler {
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }

        Item {
            objectName: "newsMore_" + card.group.key
            visible: card.group.hidden > 0
            width: parent.width
            height: visible ? more.implicitHeight + 8 * card.unit : 0

            Row {
                id: more

                anchors.centerIn: parent
                spacing: 8 * card.unit

                Text {
                    text: card.moreText
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.pixelSize: Theme.fontSizeFootnote
                }
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevronDown"
                    size: 14
                }
            }
            TapHandler {
                onTapped: card.expand(card.group.key)
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
