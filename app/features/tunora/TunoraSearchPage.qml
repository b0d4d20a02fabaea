pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.Tunora

// The music search: one field with suggestions while typing, the history when empty, and a
// search's songs, singers and sheets in tabs as they arrive.
Rectangle {
    id: page

    required property TunoraSearchController controller

    readonly property real unit: Rpx.unit
    readonly property bool showResult: controller.hasResult && !controller.loading && controller.error === ""

    color: Theme.surface

    Connections {
        target: page.controller

        function onKeywordPut(keyword) {
            field.text = keyword
            field.focus = false
        }
    }

    // After the first frame: the field takes the keyboard.
    Timer {
        interval: 0
        running: true
        onTriggered: field.forceActiveFocus()
    }

    TunoraScaffold {
        anchors.fill: parent
        player: page.controller.player
        onBack: page.controller.back()

        Rectangle {
            id: searchBar

            x: 30 * page.unit
            y: 10 * page.unit
            width: parent.width - 60 * page.unit
            height: 76 * page.unit
            radius: height / 2
            color: Theme.surfaceMuted

            KitIcon {
                id: searchIcon

                anchors.left: parent.left
                anchors.leftMargin: 26 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 32 * page.unit
                color: Theme.textSecondary
            }

            TextField {
                id: field

                objectName: "tunoraSearchField"
                anchors.left: searchIcon.right
                anchors.leftMargin: 10 * page.unit
                anchors.right: clearButton.left
                anchors.verticalCenter: parent.verticalCenter
                placeholderText: I18n.t("tunora.searchHint")
                background: null
                font.pixelSize: Theme.rpxFontSizeBody * page.unit
                EnterKey.type: Qt.EnterKeySearch
                onTextEdited: page.controller.typed(text)
                onAccepted: page.controller.search(text)
            }

            ToolButton {

                background: Item {}
                id: clearButton

                objectName: "tunoraSearchClear"
                anchors.right: parent.right
                anchors.rightMargin: 10 * page.unit
                anchors.verticalCenter: parent.verticalCenter
                visible: field.text !== ""
                width: visible ? 60 * page.unit : 0
                contentItem: KitIcon { name: "close"; size: 16; color: Theme.textSecondary }
                onClicked: {
                    field.clear()
                    page.controller.typed("")
                }
            }
        }

        Item {
            id: area

            anchors.top: searchBar.bottom
            anchors.topMargin: 10 * page.unit
            anchors.bottom: parent.bottom
            width: parent.width

            CircularSpinner {
                objectName: "tunoraSearchLoading"
                anchors.centerIn: parent
                width: 40
                height: 40
                color: Theme.musicAccent
                visible: page.controller.loading
            }

            Text {
                objectName: "tunoraSearchError"
                anchors.centerIn: parent
                visible: !page.controller.loading && page.controller.error !== ""
                text: page.controller.error
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.rpxFontSizeBody * page.unit
            }

            // Suggestions while typing.
            ListView {
                objectName: "tunoraSuggestions"
                anchors.fill: parent
                visible: !page.controller.loading && page.controller.error === "" && !page.controller.hasResult
                         && page.controller.suggestions.length > 0
                clip: true
                model: page.controller.suggestions

                delegate: Item {
                    id: suggestion

                    required property string modelData
                    required property int index

                    objectName: "tunoraSuggestion_" + index
                    width: ListView.view.width
                    height: 88 * page.unit

                    KitIcon {
                        id: icon

                        x: 30 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        name: "search"
                        size: 28 * page.unit
                        color: Theme.textSecondary
                    }

                    Text {
                        anchors.left: icon.right
                        anchors.leftMargin: 20 * page.unit
                        anchors.right: parent.right
                        anchors.rightMargin: 30 * page.unit
                        anchors.verticalCenter: parent.verticalCenter
                        text: suggestion.modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.pixelSize: Theme.rpxFontSizeBody * page.unit
                    }

                    TapHandler {
                        onTapped: page.controller.search(suggestion.modelData)
                    }
                }
            }

            // The history when there is nothing else.
            Item {
                anchors.fill: parent
                visible: !page.controller.loading && page.controller.error === "" && !page.controller.hasResult
                         && page.controller.suggestions.length === 0

                Text {
                    objectName: "tunoraSearchHint"
                    anchors.centerIn: parent
                    visible: page.controller.history.length === 0
                    text: I18n.t("tunora.searchHint")
                    textFormat: Text.PlainText
                    color: Theme.textSecondary
                    font.pixelSize: Theme.rpxFontSizeBody * page.unit
                }

                Column {
                    x: 30 * page.unit
                    width: parent.width - 60 * page.unit
                    visible: page.controller.history.length > 0
                    spacing: 20 * page.unit

                    Item {
                        width: parent.width
                        height: 70 * page.unit

                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: I18n.t("tunora.searchHistory")
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: Theme.rpxFontSizeBody * page.unit
                            font.weight: Font.DemiBold
                        }

                        KitButton {
                            objectName: "tunoraHistoryClear"
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            text: I18n.t("tunora.clear")
                            onClicked: page.controller.clearHistory()
                        }
                    }

                    Flow {
                        width: parent.width
                        spacing: 16 * page.unit

                        Repeater {
                            model: page.controller.history

                            Rectangle {
                                id: pill

                                required property string modelData
                                required property int index

                                objectName: "tunoraHistory_" + index
                                width: Math.min(pillText.implicitWidth + 48 * page.unit, parent.width)
                                height: 60 * page.unit
                                radius: height / 2
                                color: Theme.surfaceMuted

                                Text {
                                    id: pillText

                                    anchors.centerIn: parent
                                    width: Math.min(implicitWidth, pill.width - 48 * page.unit)
                                    text: pill.modelData
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.textBody
                                    font.pixelSize: Theme.rpxFontSizeSmall * page.unit
                                }

                                TapHandler {
                                    acceptedButtons: Qt.LeftButton
                                    onTapped: page.controller.search(pill.modelData)
                                    onLongPressed: page.controller.removeHistory(pill.modelData)
                                }

                                TapHandler {
                                    acceptedButtons: Qt.RightButton
                                    onTapped: page.controller.removeHistory(pill.modelData)
                                }
                            }
                        }
                    }
                }
            }

            Text {
                objectName: "tunoraSearchEmpty"
                anchors.centerIn: parent
                visible: page.showResult && page.controller.tabs.length === 0
                text: I18n.t("tunora.searchEmpty")
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.rpxFontSizeBody * page.unit
            }

            // The result: a tab per kind with items, the current kind's list.
            Item {
                anchors.fill: parent
                visible: page.showResult && page.controller.tabs.length > 0

                Row {
                    id: tabBar

                    width: parent.width
                    height: 90 * page.unit

                    Repeater {
                        model: page.controller.tabs

                        Item {
                            id: cell

                            required property var modelData
                            readonly property bool current: modelData.kind === page.controller.tab

                            objectName: "tunoraTab_" + modelData.kind
                            width: tabBar.width / Math.max(1, page.controller.tabs.length)
                            height: tabBar.height

                            Text {
                                anchors.centerIn: parent
                                text: cell.modelData.label
                                textFormat: Text.PlainText
                                color: cell.current ? Theme.musicAccent : Theme.textSecondary
                                font.pixelSize: Theme.rpxFontSizeBody * page.unit
                                font.weight: cell.current ? Font.DemiBold : Font.Normal
                            }

                            Rectangle {
                                anchors.bottom: parent.bottom
                                anchors.horizontalCenter: parent.horizontalCenter
                                width: 60 * page.unit
                                height: 4 * page.unit
                                visible: cell.current
                                color: Theme.musicAccent
                            }

                            TapHandler {
                                onTapped: page.controller.pickTab(cell.modelData.kind)
                            }
                        }
                    }
                }

                ListView {
                    id: results

                    objectName: "tunoraResults"
                    anchors.top: tabBar.bottom
                    anchors.bottom: parent.bottom
                    width: parent.width
                    clip: true
                    model: page.controller.tab === "song" ? page.controller.songs
                         : page.controller.tab === "singer" ? page.controller.singers
                         : page.controller.sheets

                    // One row shape per kind; the list shows one kind at a time.
                    delegate: Item {
                        id: resultRow

                        required property var modelData
                        required property int index

                        width: results.width
                        height: 120 * page.unit

                            TunoraSongTile {
                                visible: page.controller.tab === "song"
                                objectName: "tunoraResultSong_" + resultRow.index
                                width: results.width
                                player: page.controller.player
                                song: resultRow.modelData
                                queue: page.controller.songs
                                source: page.controller.source
                                showCover: true
                                unit: page.unit
                            }

                            Item {
                                visible: page.controller.tab === "singer"
                                objectName: "tunoraResultSinger_" + resultRow.index
                                width: results.width
                                height: 120 * page.unit

                                TunoraCover {
                                    id: avatar

                                    x: 30 * page.unit
                                    anchors.verticalCenter: parent.verticalCenter
                                    url: resultRow.modelData.avatar || ""
                                    size: 88
                                    circle: true
                                    unit: page.unit
                                }

                                Text {
                                    anchors.left: avatar.right
                                    anchors.leftMargin: 24 * page.unit
                                    anchors.right: chevron.left
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: resultRow.modelData.name || ""
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font.pixelSize: Theme.rpxFontSizeSubhead * page.unit
                                }

                                KitIcon {
                                    id: chevron

                                    anchors.right: parent.right
                                    anchors.rightMargin: 30 * page.unit
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "chevronRight"
                                    size: 18
                                    color: Theme.textHint
                                }

                                TapHandler {
                                    onTapped: page.controller.openSinger(resultRow.modelData.id)
                                }
                            }

                            Item {
                                visible: page.controller.tab === "sheet"
                                objectName: "tunoraResultSheet_" + resultRow.index
                                width: results.width
                                height: 120 * page.unit

                                TunoraCover {
                                    id: sheetCover

                                    x: 30 * page.unit
                                    anchors.verticalCenter: parent.verticalCenter
                                    url: resultRow.modelData.cover || ""
                                    size: 88
                                    radius: 10
                                    unit: page.unit
                                }

                                Text {
                                    anchors.left: sheetCover.right
                                    anchors.leftMargin: 24 * page.unit
                                    anchors.right: count.left
                                    anchors.rightMargin: 20 * page.unit
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: resultRow.modelData.name || ""
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: Theme.text
                                    font.pixelSize: Theme.rpxFontSizeBody * page.unit
                                }

                                Text {
                                    id: count

                                    anchors.right: parent.right
                                    anchors.rightMargin: 30 * page.unit
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: (resultRow.modelData.songCount || 0) > 0
                                    text: I18n.t("tunora.songCount", { count: String(resultRow.modelData.songCount) })
                                    textFormat: Text.PlainText
                                    color: Theme.textSecondary
                                    font.pixelSize: Theme.rpxFontSizeSmall * page.unit
                                }

                                TapHandler {
                                    onTapped: page.controller.openSheet(resultRow.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
