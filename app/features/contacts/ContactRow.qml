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
        id: headerPart

        readonly property string file: row.isHeader ? "ContactRowHeader.qml" : ""

        anchors.fill: parent
        onFileChanged: row.load(headerPart, file)
    }

    Rectangle {
        anchors.fill: parent
        visible: !row.isHeader
        color: row.highlighted ? Theme.dividerStrong : (row.hovered ? Theme.surfaceMuted : Theme.surface)

        Loader {
            id: tilePart

            readonly property string file: row.kind === ContactBookModel.Entry ? "ContactRowTile.qml" : ""

            x: 30 * row.unit
            anchors.verticalCenter: parent.verticalCenter
            onFileChanged: row.load(tilePart, file)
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
            anchors.leftMargin: (row.kind === ContactBookModel.Friend ? 140 : 134) * row.unit
            anchors.right: parent.right
            height: 1
            color: Theme.pageBackground
        }
    }
}
