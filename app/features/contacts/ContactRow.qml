import QtQuick
import Vantorell.Ui
import Vantorell.Contacts

// One row of the contact book: an entry with its coloured tile, a letter header, or a
// friend with the avatar. Rows are reused across kinds: the parts only some kinds show are
// made on first use, and the list handles the pointer for every row (a tap activates the
// row under it, the hover shades it). A letter header is the row's own background and text,
// so the many rows of a long book build no part for it.
Rectangle {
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
    readonly property bool isFriend: kind === ContactBookModel.Friend
    readonly property real avatarEdge: 80 * unit

    height: isHeader ? 50 * row.unit : 96 * row.unit
    color: isHeader ? Theme.pageBackground
                    : highlighted ? Theme.dividerStrong : (hovered ? Theme.surfaceMuted : Theme.surface)

    // The parts only some kinds show are files loaded with the row handed over, built only
    // where they show: "" unloads. A reused row keeps a part whose file stays the same. A
    // part's file is first set by its binding while the row is made, which loads it then.
    function load(loader: Loader, file: string) {
        if (file === "")
            loader.source = ""
        else
            loader.setSource(file, { row: row })
    }

    Loader {
        id: tilePart

        readonly property string file: row.kind === ContactBookModel.Entry ? "ContactRowTile.qml" : ""

        x: 30 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        onFileChanged: row.load(tilePart, file)
    }

    // A friend's picture through the shared image cache over its placeholder, and the online
    // dot over its corner, laid straight into the row.
    Rectangle {
        objectName: "avatarPlaceholder"
        x: 30 * row.unit
        y: (row.height - row.avatarEdge) / 2
        width: row.avatarEdge
        height: row.avatarEdge
        radius: row.circular ? row.avatarEdge / 2 : 10 * row.unit
        color: Theme.pageBackground
        visible: row.isFriend && picture.status !== Image.Ready

        KitIcon {
            anchors.centerIn: parent
            name: "person"
            size: row.avatarEdge * 0.6
            color: Theme.textSecondary
        }
    }

    Image {
        id: picture

        objectName: "avatarPicture"
        x: 30 * row.unit
        y: (row.height - row.avatarEdge) / 2
        width: row.avatarEdge
        height: row.avatarEdge
        // Cut and rounded off the GUI thread, at twice the edge so it stays sharp on dense
        // screens; no call for the rows without a picture.
        source: !row.isFriend || row.avatar === "" ? ""
                : NetImage.rounded(row.avatar, row.circular ? 1 : 10 * row.unit / row.avatarEdge)
        sourceSize.width: Math.ceil(row.avatarEdge * 2)
        sourceSize.height: Math.ceil(row.avatarEdge * 2)
        asynchronous: true
        visible: row.isFriend && status === Image.Ready
    }

    // Made only for the friends who show it: an empty loader costs a row less than a hidden
    // dot.
    Loader {
        id: onlinePart

        readonly property string file: row.isFriend && row.presence && row.online ? "ContactRowOnline.qml" : ""

        x: 30 * row.unit + row.avatarEdge + 6 * row.unit - width
        y: (row.height - row.avatarEdge) / 2 + row.avatarEdge + 6 * row.unit - height
        onFileChanged: row.load(onlinePart, file)
    }

    // The entry's or friend's name, or the header's letter.
    Text {
        id: name

        objectName: row.isHeader ? "" : "rowTitle"
        anchors.left: parent.left
        anchors.leftMargin: (row.isHeader ? 30 : 134) * row.unit
        anchors.right: badgePill.visible ? badgePill.left : parent.right
        // Friends keep clear of the letter bar over the list's right edge.
        anchors.rightMargin: (row.isFriend ? 60 : 30) * row.unit
        anchors.verticalCenter: parent.verticalCenter
        text: row.kind === ContactBookModel.Entry ? I18n.t(row.titleKey) : row.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 1
        font.pixelSize: (row.isHeader ? Theme.rpxFontSizeSmall : Theme.rpxFontSizeSubhead) * row.unit
        color: row.isHeader ? Theme.textMuted : Theme.text
    }

    Loader {
        id: badgePill

        readonly property string file: row.key === "newFriends" && row.badge.length > 0
                                       ? "ContactRowBadge.qml" : ""

        anchors.right: parent.right
        anchors.rightMargin: 60 * row.unit
        anchors.verticalCenter: parent.verticalCenter
        visible: item !== null
        onFileChanged: row.load(badgePill, file)
    }

    Rectangle {
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.leftMargin: (row.isFriend ? 140 : 134) * row.unit
        anchors.right: parent.right
        height: 1
        visible: !row.isHeader
        color: Theme.pageBackground
    }
}
