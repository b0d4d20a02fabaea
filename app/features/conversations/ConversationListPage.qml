pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Window
import Vantorell.Ui
import Vantorell.Conversations

// All conversations: the connection row, the system health banner and the list, pinned
// first, pulled down to refresh (on the desktop also F5 and a refresh button). The body of
// the message tab and the desktop frame's list column.
Rectangle {
    id: page

    required property ConversationListController controller
    // The conversation shown as selected beside the list (desktop), empty for none.
    property string selectedId: ""
    // Shown in the desktop frame's list column rather than as the phone tab.
    property bool desktop: false

    // Phone-sized on a wide desktop window, as the chat page is.
    readonly property real u: DesktopFlags.features ? Math.min(Rpx.unit, 500 / 750) : Rpx.unit
    readonly property bool desktopMode: DesktopFlags.features
    // Half a pixel where the screen has it, else one: the rows' divider.
    readonly property real hairline: Math.max(0.5, 1 / Screen.devicePixelRatio)

    objectName: "conversationListPage"
    color: Theme.surface

    // The first synchronisation starts once the page is on screen: its request is no part
    // of the page's first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: page.controller.firstFrameIn(page.Window.window)
    }

    Shortcut {
        sequence: "F5"
        enabled: page.desktopMode && page.visible
        onActivated: page.controller.refresh()
    }

    ConnectionRow {
        id: connectionRow

        objectName: "connectionRow"
        width: parent.width
        height: visible ? implicitHeight : 0
        visible: page.controller.connection !== ConversationListController.None
        disconnected: page.controller.connection === ConversationListController.Disconnected
        unit: page.u
        onTapped: page.controller.reconnect()
    }

    SystemHealthBanner {
        id: banner

        anchors.top: connectionRow.bottom
        width: parent.width
        height: implicitHeight
        health: page.controller.health
    }

    Item {
        id: body

        anchors.top: banner.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        clip: true

        // The spinners are made only while they turn, in the frame they show: hidden, each
        // would still build its arc and animations with every page. (A file, as Qt 6.4 makes
        // no bound inline component in a loader.)
        Loader {
            anchors.centerIn: parent
            width: 40
            height: 40
            source: page.controller.listState === ConversationListController.Loading
                    ? "qrc:/qt/qml/Vantorell/Ui/CircularSpinner.qml" : ""
        }

        Text {
            objectName: "listError"
            anchors.centerIn: parent
            width: parent.width - 60 * page.u
            visible: page.controller.listState === ConversationListController.Error
            text: page.controller.error
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.textSecondary
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, DesktopFlags.features)
        }

        ListView {
            id: list

            readonly property bool empty: page.controller.listState === ConversationListController.Empty
            // How far the list is pulled down past its top.
            readonly property real pulled: Math.max(0, -(contentY - originY))
            readonly property real pullNeeded: 64

            objectName: "conversationList"
            anchors.fill: parent
            visible: empty || page.controller.listState === ConversationListController.Rows
            // No rows before the page has a size: rows of no height would all be built.
            model: page.u > 0 && height > 0 ? page.controller.model : null
            reuseItems: true
            // Rows beyond the view are made ahead once the user first scrolls: the home
            // makes only the rows it shows.
            property bool scrolled: false
            cacheBuffer: scrolled ? 400 : 0
            onMovingChanged: if (moving) scrolled = true
            boundsBehavior: Flickable.DragOverBounds
            boundsMovement: Flickable.StopAtBounds
            flickableDirection: Flickable.VerticalFlick

            onDraggingChanged: {
                if (!dragging && pulled >= pullNeeded)
                    page.controller.refresh()
            }

            // One set of pointer handlers for every row rather than a set per row: each asks
            // for the row under the point. The row under the pointer and the pressed one are
            // told so they can shade themselves.
            function rowAt(scenePoint: point): ConversationRowFrame {
                const at = contentItem.mapFromItem(null, scenePoint)
                return itemAt(at.x, at.y) as ConversationRowFrame
            }
            // The scroll position is passed so that a binding follows it under a still pointer.
            function rowUnder(scenePoint: point, scrolled: real): ConversationRowFrame {
                return scrolled === contentY ? rowAt(scenePoint) : null
            }
            function openMenuAt(scenePoint: point) {
                const row = rowAt(scenePoint)
                if (row && !row.fold)
                    page.controller.showRowMenu(page, row.key, list.mapToGlobal(list.mapFromItem(null, scenePoint)))
            }
            readonly property ConversationRowFrame hoveredRow: rowHover.hovered
                                                          ? rowUnder(rowHover.point.scenePosition, contentY) : null
            readonly property ConversationRowFrame pressedRow: rowTap.pressed ? rowAt(rowTap.point.scenePosition)
                                                          : rowMenuTap.pressed ? rowAt(rowMenuTap.point.scenePosition)
                                                          : null

            TapHandler {
                id: rowTap

                objectName: "rowTap"
                acceptedButtons: Qt.LeftButton
                onTapped: eventPoint => {
                    const row = list.rowAt(eventPoint.scenePosition)
                    if (!row)
                        return
                    if (row.fold)
                        page.controller.toggleFold()
                    else
                        page.controller.open(row.key)
                }
                onLongPressed: {
                    if (!page.desktopMode)
                        list.openMenuAt(point.scenePosition)
                }
            }
            TapHandler {
                id: rowMenuTap

                objectName: "rowMenuTap"
                acceptedButtons: Qt.RightButton
                onTapped: eventPoint => list.openMenuAt(eventPoint.scenePosition)
            }
            HoverHandler {
                id: rowHover

                enabled: page.desktopMode
            }

            delegate: ConversationRow {
                id: row

                width: list.width
                unit: page.u
                desktop: page.desktopMode
                desktopType: page.desktopMode
                circleAvatar: page.controller.circleAvatar
                hairline: page.hairline
                selected: key.length > 0 && key === page.selectedId
                overlay: list.pressedRow === row ? 2 : list.hoveredRow === row ? 1 : 0
            }

            // What pulling shows before the list lets go.
            Item {
                y: -list.pulled
                width: list.width
                height: list.pulled
                visible: list.pulled > 4 && !page.controller.refreshing

                KitIcon {
                    anchors.centerIn: parent
                    name: "refresh"
                    size: 24
                    color: list.pulled >= list.pullNeeded ? Theme.positive : Theme.textHint
                    rotation: Math.min(1, list.pulled / list.pullNeeded) * 270
                }
            }
        }

        // The empty list's hint; it moves with the list when pulled.
        Text {
            objectName: "emptyHint"
            visible: list.empty
            anchors.horizontalCenter: parent.horizontalCenter
            y: 200 * page.u - (list.contentY - list.originY)
            // Asked only while it shows: a call from QML costs more than a list row's binding.
            text: visible ? I18n.t("common.noData") : ""
            textFormat: Text.PlainText
            color: Theme.textSecondary
            font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, page.u, DesktopFlags.features)
        }

        // While a refresh runs.
        Rectangle {
            objectName: "refreshSpinner"
            visible: page.controller.refreshing
            anchors.horizontalCenter: parent.horizontalCenter
            y: 12
            width: 40
            height: 40
            radius: 20
            color: Theme.surface
            border.color: Theme.dividerStrong

            Loader {
                anchors.centerIn: parent
                width: 28
                height: 28
                source: page.controller.refreshing ? "qrc:/qt/qml/Vantorell/Ui/CircularSpinner.qml" : ""
                onLoaded: (item as CircularSpinner).strokeWidth = 3
            }
        }

        // The desktop's refresh button, over the list's bottom-right corner while the
        // pointer is over the list.
        Rectangle {
            id: refreshButton

            objectName: "refreshButton"
            visible: page.desktopMode && (listHover.hovered || page.controller.refreshing)
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 12
            width: 36
            height: 36
            radius: 18
            color: refreshHover.hovered ? Theme.surfacePressed : Theme.surface
            border.color: Theme.border
            border.width: 1

            KitIcon {
                anchors.centerIn: parent
                name: "refresh"
                size: 18
                color: Theme.link
                lineWidth: 1.8
                RotationAnimation on rotation {
                    running: page.controller.refreshing
                    loops: Animation.Infinite
                    from: 0
                    to: 360
                    duration: 900
                }
            }

            HoverHandler {
                id: refreshHover

                cursorShape: Qt.PointingHandCursor
            }

            TapHandler {
                onTapped: page.controller.refresh()
            }

            HoverTip {
                target: refreshButton
                text: I18n.t("home.refresh")
                shown: refreshHover.hovered
            }
        }

        HoverHandler {
            id: listHover
        }
    }
}
