pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.News

// One article: its title, source and time, its cover, the feed's summary as paragraphs and
// the button to its web page; shared to chats from the title bar.
Rectangle {
    id: page

    required property NewsDetailPageController controller
    // The route's arguments; the controller already holds them.
    property string articleId
    property var card

    readonly property real unit: Rpx.unit

    color: Theme.surface

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.surface

        NewsBarButton {
            id: back

            objectName: "newsDetailBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: page.controller.canGoBack
            icon: "back"
            onClicked: page.controller.goBack()
        }

        Text {
            objectName: "newsDetailBarTitle"
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width - 120)
            text: page.controller.barTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }

        NewsBarButton {
            objectName: "newsShare"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: page.controller.hasArticle
            icon: "share"
            tooltip: I18n.t("news.share")
            onClicked: page.controller.share(page)
        }

        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Theme.dividerThickness
            color: Theme.divider
        }
    }

    // The article is not in this window's list (yet) and no card came with it.
    Column {
        objectName: "newsGone"
        anchors.centerIn: parent
        visible: !page.controller.hasArticle
        spacing: 24 * page.unit

        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("news.gone")
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.fontSizeBody
        }
        Button {
            objectName: "newsGoneRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: I18n.t("common.retry")
            flat: true
            onClicked: page.controller.retry()
            background: Rectangle {
                radius: Theme.radiusMedium
                color: "transparent"
                border.width: 1
                border.color: Theme.controlBorder
            }
        }
    }

    Flickable {
        id: body

        objectName: "newsDetailBody"
        anchors.top: bar.bottom
        anchors.bottom: footer.top
        width: parent.width
        visible: page.controller.hasArticle
        contentHeight: Math.max(height + 1, column.implicitHeight + 80 * page.unit)
        boundsBehavior: Flickable.DragOverBounds
        clip: true

        // After each change drawn with the article: its cover is looked up when it has none
        // (again once the list's look-ups have made room for it).
        onVisibleChanged: if (visible) page.controller.ensureCover()
        Component.onCompleted: if (visible) page.controller.ensureCover()

        Connections {
            target: page.controller
            function onChanged() {
                if (body.visible)
                    page.controller.ensureCover()
            }
        }

        Column {
            id: column

            x: 40 * page.unit
            y: 40 * page.unit
            width: body.width - 80 * page.unit
            spacing: 28 * page.unit

            Text {
                objectName: "newsDetailTitle"
                width: parent.width
                text: page.controller.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                lineHeight: 1.4
                color: Theme.text
                font.pixelSize: Theme.rpxFontSizeDisplay * page.unit
                font.weight: Font.Bold
            }

            Row {
                width: parent.width
                spacing: 16 * page.unit

                NewsSourceAvatar {
                    anchors.verticalCenter: parent.verticalCenter
                    color: page.controller.sourceColor
                    label: page.controller.sourceLabel
                    size: 48
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    width: Math.min(implicitWidth, column.width / 2)
                    text: page.controller.sourceName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    color: Theme.textStrong
                    font.pixelSize: Theme.fontSizeFootnote
                }
                Text {
                    objectName: "newsDetailTime"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: page.controller.timeText
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.pixelSize: Theme.fontSizeFootnote
                }
            }

            Rectangle {
                width: parent.width
                height: Theme.dividerThickness
                color: Theme.divider
            }

            Item {
                objectName: "newsDetailCover"
                visible: page.controller.image !== ""
                width: parent.width
                height: visible ? width * 9 / 16 : 0

                Rectangle {
                    anchors.fill: parent
                    radius: Theme.radiusLarge
                    color: Theme.surfaceMuted
                    visible: !cover.ready

                    KitIcon {
                        anchors.centerIn: parent
                        name: "picture"
                        size: 28
                        color: Theme.textPlaceholder
                    }
                }
                MediaImage {
                    id: cover

                    anchors.fill: parent
                    url: page.controller.image
                    decodeSize: Qt.size(750 * 3 * page.unit, 0)
                    layer.enabled: true
                }
            }

            Repeater {
                model: page.controller.paragraphs

                Text {
                    required property string modelData

                    width: column.width
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    lineHeight: 1.75
                    color: Theme.textBody
                    font.pixelSize: Theme.fontSizeLarge
                }
            }

            Text {
                objectName: "newsOnlyLink"
                visible: page.controller.paragraphs.length === 0
                width: parent.width
                text: I18n.t("news.onlyLink")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSizeBody
            }

            Rectangle {
                width: parent.width
                height: Theme.dividerThickness
                color: Theme.divider
            }

            Row {
                width: parent.width
                spacing: 8 * page.unit

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "notes"
                    size: 14
                    color: Theme.textSecondary
                }
                Text {
                    width: parent.width - 40 * page.unit
                    text: I18n.t("news.snippetNote")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textSecondary
                    font.pixelSize: Theme.fontSizeCaption
                }
            }
        }
    }

    Rectangle {
        id: footer

        anchors.bottom: parent.bottom
        width: parent.width
        height: page.controller.hasArticle ? 140 * page.unit : 0
        visible: page.controller.hasArticle
        color: Theme.surface

        Rectangle {
            id: readOriginal

            objectName: "newsReadOriginal"

            readonly property bool enabled_: page.controller.hasLink

            anchors.centerIn: parent
            width: parent.width - 80 * page.unit
            height: 88 * page.unit
            radius: height / 2
            color: enabled_ ? (readHover.hovered ? Theme.positivePressed : Theme.positive)
                            : Theme.positiveTint
            opacity: enabled_ ? 1 : 0.8

            Row {
                anchors.centerIn: parent
                spacing: 10 * page.unit

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "openInNew"
                    size: 18
                    color: Theme.textInverse
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("news.readOriginal")
                    textFormat: Text.PlainText
                    color: Theme.textInverse
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                }
            }
            HoverHandler {
                id: readHover

                enabled: readOriginal.enabled_
                cursorShape: Qt.PointingHandCursor
            }
            TapHandler {
                enabled: readOriginal.enabled_
                onTapped: page.controller.readOriginal()
            }
        }
    }
}
