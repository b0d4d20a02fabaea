pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.News

// The news reader's list: one card per source, the updating line while feeds come in, a
// search over the loaded articles, the loading placeholder and the retry view.
Rectangle {
    id: page

    required property NewsListPageController controller

    readonly property real unit: Rpx.unit

    // The card of one source as the controller shows it now.
    function cardOf(key: string): var {
        const all = page.controller.cards
        for (let i = 0; i < all.length; ++i) {
            if (all[i].key === key)
                return all[i]
        }
        return null
    }

    color: Theme.pageBackground

    // After the first frame: the first fetch is usually still running then, and this does
    // nothing.
    Timer {
        interval: 0
        running: true
        onTriggered: page.controller.refreshIfStale()
    }

    Timer {
        interval: 300 * 1000
        repeat: true
        running: page.visible
        onTriggered: page.controller.refreshIfStale()
    }

    Rectangle {
        id: bar

        width: parent.width
        height: Rpx.statusBarHeight + Rpx.customBarHeight
        color: Theme.pageBackground

        NewsBarButton {
            id: back

            objectName: "newsBack"
            anchors.left: parent.left
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: page.controller.canGoBack
            icon: "back"
            onClicked: page.controller.goBack()
        }

        Text {
            anchors.centerIn: parent
            visible: !page.controller.searching
            width: Math.min(implicitWidth, parent.width - 120)
            text: I18n.t("news.title")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.fontSizeTitle
            font.weight: Font.DemiBold
            color: Theme.text
        }

        TextField {
            id: search

            objectName: "newsSearchField"
            anchors.left: back.visible ? back.right : parent.left
            anchors.leftMargin: 12
            anchors.right: action.left
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            visible: page.controller.searching
            placeholderText: I18n.t("news.searchHint")
            text: page.controller.searchText
            inputMethodHints: Qt.ImhNoPredictiveText
            EnterKey.type: Qt.EnterKeySearch
            font.pixelSize: Theme.fontSizeBody
            onTextEdited: page.controller.searchText = text
            onVisibleChanged: if (visible) forceActiveFocus()
        }

        NewsBarButton {
            id: action

            objectName: "newsSearchToggle"
            anchors.right: parent.right
            anchors.rightMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            icon: page.controller.searching ? "close" : "search"
            tooltip: page.controller.searching ? I18n.t("common.cancel") : I18n.t("news.search")
            onClicked: page.controller.searching = !page.controller.searching
        }
    }

    Item {
        id: bodyArea

        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
    Item {
        anchors.fill: parent
        visible: page.controller.body === "skeleton"

        NewsListSkeleton {
            anchors.fill: parent
            objectName: "newsSkeleton"
        }
    }

    Item {
        anchors.fill: parent
        visible: page.controller.body === "retry"

        RetryView {
            anchors.fill: parent
            objectName: "newsRetry"
            message: page.controller.errorMessage
            retryLabel: I18n.t("common.retry")
            onRetry: page.controller.retry()
        }
    }

    Item {
        anchors.fill: parent
        visible: page.controller.body === "empty"

        Item {
            anchors.fill: parent
            Text {
                objectName: "newsEmpty"
                anchors.centerIn: parent
                text: I18n.t("common.noData")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSizeBody
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: page.controller.body === "feed"

        Flickable {
            anchors.fill: parent
            id: feed

            objectName: "newsFeed"
            contentHeight: Math.max(height + 1, cards.implicitHeight + 40 * page.unit)
            clip: true

            Column {
                id: cards

                y: 20 * page.unit
                x: 20 * page.unit
                width: feed.width - 40 * page.unit
                spacing: 20 * page.unit

                Row {
                    objectName: "newsUpdating"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: page.controller.updating
                    spacing: 12 * page.unit

                    CircularSpinner {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 16
                        height: 16
                    }
                    Text {
                        width: Math.min(implicitWidth, cards.width - 40)
                        text: I18n.t("news.updating")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        color: Theme.textSecondary
                        font.pixelSize: Theme.fontSizeFootnote
                    }
                }

                // One card per source for as long as the source has one: what it shows
                // changes in place, so a press on it is never lost to a rebuilt card.
                Repeater {
                    model: page.controller.cardKeys

                    NewsSourceCard {
                        required property string modelData

                        width: cards.width
                        group: page.cardOf(modelData)
                        moreText: I18n.t("news.moreCount", { count: group.hidden })
                        onOpenArticle: id => page.controller.open(id, page.DesktopLayout.wide)
                        onExpand: key => page.controller.expand(key)
                        // Covers for what the card shows, after every change it draws:
                        // each finished look-up changes the cards and so lets the next start.
                        Component.onCompleted: page.controller.ensureCovers(modelData)
                        onGroupChanged: page.controller.ensureCovers(modelData)
                    }
                }
            }
        }
    }

    Item {
        anchors.fill: parent
        visible: page.controller.body === "search"

        Item {
            anchors.fill: parent
            Text {
                objectName: "newsSearchEmpty"
                anchors.centerIn: parent
                visible: page.controller.results.length === 0
                text: I18n.t("news.searchEmpty")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.fontSizeBody
            }

            ListView {
                objectName: "newsResults"
                anchors.fill: parent
                visible: page.controller.results.length > 0
                model: page.controller.results
                clip: true
                boundsBehavior: Flickable.DragOverBounds

                delegate: Rectangle {
                    id: result

                    required property var modelData

                    objectName: "newsResult_" + modelData.id
                    width: ListView.view.width
                    height: resultColumn.implicitHeight + 40 * page.unit
                    color: Theme.surface

                    Column {
                        id: resultColumn

                        x: 30 * page.unit
                        y: 20 * page.unit
                        width: parent.width - 60 * page.unit
                        spacing: 8 * page.unit

                        Text {
                            width: parent.width
                            text: result.modelData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            color: result.modelData.read ? Theme.textMuted : Theme.text
                            font.pixelSize: Theme.fontSizeSubhead
                        }
                        Text {
                            width: parent.width
                            visible: text !== ""
                            text: result.modelData.line
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.textSecondary
                            font.pixelSize: Theme.fontSizeCaption
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: Theme.dividerThickness
                        color: Theme.divider
                    }
                    TapHandler {
                        onTapped: page.controller.open(result.modelData.id, page.DesktopLayout.wide)
                    }
                }
            }
        }
    }
    }
}
