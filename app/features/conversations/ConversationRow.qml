import QtQuick

// One item of the conversation list: a conversation's tile, or the fold row that ends the
// list while the pinned block folds. Both are built so a reused delegate can be either.
Item {
    id: row

    required property string key
    required property bool fold
    required property bool expanded
    required property string name
    required property string avatar
    required property bool online
    required property string prefix
    required property string preview
    required property string liveCall
    required property string time
    required property int badge
    required property string countText
    required property bool pinned

    property bool selected: false
    property bool circleAvatar: false
    property bool desktop: false
    property real unit: 1

    signal tapped()
    signal foldTapped()
    signal menuRequested(point position)

    objectName: fold ? "foldRow" : "conversationRow"
    implicitHeight: fold ? 96 * unit : 126 * unit

    ConversationTile {
        anchors.fill: parent
        visible: !row.fold
        enabled: !row.fold
        name: row.name
        avatar: row.avatar
        online: row.online
        prefix: row.prefix
        preview: row.preview
        liveCall: row.liveCall
        time: row.time
        badge: row.badge
        countText: row.countText
        pinned: row.pinned
        selected: row.selected
        circleAvatar: row.circleAvatar
        desktop: row.desktop
        unit: row.unit
        onTapped: row.tapped()
        onMenuRequested: position => row.menuRequested(position)
    }

    FoldPinnedRow {
        anchors.fill: parent
        visible: row.fold
        enabled: row.fold
        expanded: row.expanded
        unit: row.unit
        onTapped: row.foldTapped()
    }
}
