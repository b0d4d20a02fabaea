pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// The contact book: the friend-request entry (friends-only mode), the groups entry, the
// system notice entries, then the friends under their letters with the letter bar, and the
// friend count. Pull down to sync with the server.
Rectangle {
    id: page

    required property ContactsController controller
    // Given by the desktop frame; forwarded to the controller.
    property bool desktop: false
    property string selectedContactId: ""
    property string selectedEntry: ""
    readonly property alias list: list
    readonly property real u: Rpx.unit

    color: Theme.pageBackground

    onSelectedContactIdChanged: controller.selectedContactId = selectedContactId
    onSelectedEntryChanged: controller.selectedEntry = selectedEntry
    Component.onCompleted: {
        controller.selectedContactId = selectedContactId
        controller.selectedEntry = selectedEntry
    }

    // The first sync of this page waits for its first frame.
    Timer {
        interval: 0
        running: true
        onTriggered: page.controller.shown()
    }

    // Brings a letter's header to the top of the list.
    function jumpTo(letter) {
        const row = controller.rowOfLetter(letter)
        if (row < 0)
            return
        // Found where the header lands, then moved there over 80 ms.
        const from = list.contentY
        list.positionViewAtIndex(row, ListView.Beginning)
        const to = list.contentY
        list.contentY = from
        toHeader.row = row
        toHeader.from = from
        toHeader.to = to
        toHeader.restart()
    }

    ListView {
        id: list

        objectName: "contactList"
        anchors.fill: parent
        // The letter bar stands beside the rows, never over them. Asked of the letters, not of
        // the bar's visibility, which also goes while the tab is hidden: every row would be
        // laid out again on each tab change.
        anchors.rightMargin: page.controller.letters.length > 0
                             ? indexBar.width + indexBar.anchors.rightMargin : 0
        // Rows are sized in layout units: until the page knows its unit every row would be
        // zero high and the list would build all of them at once.
        model: page.u > 0 ? page.controller.model : null
        boundsBehavior: Flickable.DragOverBounds
        reuseItems: true
        cacheBuffer: 400

        onDragEnded: {
            if (contentY - originY < -60 * Rpx.unit * 2 && !page.controller.refreshing)
                page.controller.refresh()
        }

        NumberAnimation {
            id: toHeader

            // Rows not built yet were estimated: the end places the header exactly.
            property int row: -1

            target: list
            property: "contentY"
            duration: 80
            onFinished: list.positionViewAtIndex(row, ListView.Beginning)
        }

        NumberAnimation {
            id: toTop

            target: list
            property: "contentY"
            duration: 150
            easing.type: Easing.OutCubic
        }

        // Made by the list outside this file's context: files of their own, not bound
        // components, with the page's state bound onto them below.
        header: Qt.createComponent("ListRefreshHeader.qml")

        // One tap and one hover handler for every row rather than a set per row; letter
        // headers take no tap.
        function rowAt(scenePoint: point): ContactRowFrame {
            const at = contentItem.mapFromItem(null, scenePoint)
            return itemAt(at.x, at.y) as ContactRowFrame
        }
        // The scroll position is passed so that a binding follows it under a still pointer.
        function rowUnder(scenePoint: point, scrolled: real): ContactRowFrame {
            return scrolled === contentY ? rowAt(scenePoint) : null
        }
        readonly property ContactRowFrame hoveredRow: rowHover.hovered
                                                 ? rowUnder(rowHover.point.scenePosition, contentY) : null

        TapHandler {
            objectName: "rowTap"
            onTapped: eventPoint => {
                const row = list.rowAt(eventPoint.scenePosition)
                if (row && !row.isHeader)
                    page.controller.activate(row.index)
            }
        }
        HoverHandler {
            id: rowHover
        }

        delegate: ContactRow {
            id: row

            width: list.width
            unit: page.u
            desktopType: DesktopFlags.features
            circular: page.controller.circleAvatar
            presence: page.controller.presence
            badge: page.controller.pendingBadge
            hovered: list.hoveredRow === row
        }

        footer: Qt.createComponent("ContactsListFooter.qml")
    }

    Binding {
        target: list.headerItem
        property: "refreshing"
        value: page.controller.refreshing
    }

    Binding {
        target: list.footerItem
        property: "friendCount"
        value: page.controller.friendCount
    }

    ContactIndexBar {
        id: indexBar

        objectName: "contactIndexBar"
        visible: page.controller.letters.length > 0
        anchors.right: parent.right
        anchors.rightMargin: 6 * Rpx.unit
        anchors.top: parent.top
        anchors.topMargin: 140 * Rpx.unit
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 140 * Rpx.unit
        letters: page.controller.letters
        onJump: letter => page.jumpTo(letter)
        onToTop: {
            toTop.from = list.contentY
            toTop.to = list.originY
            toTop.restart()
        }
    }
}
