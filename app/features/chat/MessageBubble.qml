pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui

// One row of the message list: the time line above it, then either a centred system line
// (recalled or event) or the avatar, the sender's header, the bubble and the sending mark.
// Kept light: text bubbles are drawn in place; other kinds load their own bubble, whose
// pictures decode asynchronously at their shown size. The row has no pointer handlers of
// its own for the menu, the avatar and the link cursor: the list has one set for all its
// rows and asks the row under the point through `onMessage`, `onAvatar` and `linkAt`.
Item {
    id: row

    required property int index
    required property string form
    required property string type
    required property bool mine
    required property string senderName
    required property string avatar
    required property string time
    required property string divider
    required property string systemText
    required property string body
    required property bool links
    required property string quote
    required property string boxLabel
    required property var payload
    required property string status
    required property int roleTag
    required property real unit
    property bool circleAvatar: false
    // The peer's presence, drawn on other people's avatars.
    property bool online: false
    // The voice clip playing now in the window.
    property string playingVoice: ""
    // The re-edit link under a recalled text of the user's own.
    property bool reeditShown: false

    signal linkActivated(string link)
    // A tap on a media or card bubble.
    signal contentTapped()
    // A tap on the sender's avatar.
    signal avatarTapped()
    // The failed mark was tapped.
    signal resendRequested()
    signal reeditRequested()

    readonly property real u: unit
    readonly property real maxBubble: Math.max(80, width - 260 * u)
    readonly property bool tail: type === "text" || type === "voice" || type === "webrtc"

    readonly property bool isSystem: form === "system"

    // Whether the point (in scene coordinates) is on the message itself, where its menu opens:
    // not on the time line, nor on a system line.
    function onMessage(scenePoint: point): bool {
        return !isSystem && message.contains(message.mapFromItem(null, scenePoint))
    }
    // Whether the point (in scene coordinates) is on the sender's avatar, which opens the
    // sender when tapped.
    function onAvatar(scenePoint: point): bool {
        return !isSystem && avatarBox.contains(avatarBox.mapFromItem(null, scenePoint))
    }
    // The link of a text bubble under the point (in scene coordinates), or "".
    function linkAt(scenePoint: point): string {
        if (!links || !bubble.isText)
            return ""
        const at = textBody.mapFromItem(null, scenePoint)
        return textBody.contains(at) ? textBody.linkAt(at.x, at.y) : ""
    }

    height: timeLine.height + (isSystem ? part.height : message.height)

    // The row's optional parts are files loaded by URL with the row handed over, built only
    // where they show: "" unloads. A reused row keeps a part whose file stays the same.
    function load(loader: Loader, file: string) {
        if (file === "")
            loader.source = ""
        else
            loader.setSource(file, { row: row })
    }

    // The bubble of a media or card kind, chosen by the row's form, with what that kind reads
    // of the row; text rows, most of them, load none.
    readonly property string kindFile: {
        if (form === "text" || form === "system")
            return ""
        switch (form) {
        case "image": return "ImageBubble.qml"
        case "emoji": return "StickerBubble.qml"
        case "video": return "VideoBubble.qml"
        case "voice": return "VoiceBubble.qml"
        case "file": return "FileBubble.qml"
        case "location": return "LocationBubble.qml"
        case "contact": return "ContactBubble.qml"
        case "webrtc": return "CallBubble.qml"
        case "tunora": return "MusicCardBubble.qml"
        case "news": return "NewsCardBubble.qml"
        default: return "UnsupportedBubble.qml"
        }
    }
    function loadKind() {
        if (kindFile === "") {
            kindView.source = ""
            return
        }
        const properties = { payload: Qt.binding(() => row.payload), unit: Qt.binding(() => row.u) }
        switch (form) {
        case "image":
        case "video":
            properties.windowWidth = Qt.binding(() => row.width)
            break
        case "voice":
            properties.mine = Qt.binding(() => row.mine)
            properties.playingUrl = Qt.binding(() => row.playingVoice)
            break
        case "location":
            properties.maxWidth = Qt.binding(() => row.maxBubble)
            break
        case "emoji":
        case "file":
        case "contact":
        case "tunora":
        case "news":
            break
        default: // a call, or a kind this version does not know
            properties.mine = Qt.binding(() => row.mine)
        }
        kindView.setSource(kindFile, properties)
    }
    onKindFileChanged: loadKind()
    Component.onCompleted: loadKind()

    // The time line; most rows have none.
    Loader {
        id: timeLine

        readonly property string file: row.divider !== "" ? "RowDivider.qml" : ""

        width: parent.width
        onFileChanged: row.load(timeLine, file)
        Component.onCompleted: row.load(timeLine, file)
    }

    Item {
        id: message

        visible: !row.isSystem
        y: timeLine.height
        width: parent.width
        height: visible ? Math.max(88 * row.u, content.height) + 40 * row.u : 0

        Rectangle {
            id: avatarBox

            objectName: "avatar"
            x: row.mine ? parent.width - 30 * row.u - 80 * row.u : 30 * row.u
            y: 20 * row.u
            width: 80 * row.u
            height: width
            radius: row.circleAvatar ? width / 2 : Theme.rpxRadiusMedium * row.u
            color: Theme.border
            clip: true
            Image {
                id: avatarImage

                anchors.fill: parent
                visible: status === Image.Ready
                // Through the shared cache: one download per address, never one per row.
                source: NetImage.source(row.avatar)
                asynchronous: true
                cache: true
                fillMode: Image.PreserveAspectCrop
                sourceSize.width: 96
                sourceSize.height: 96
            }
            KitIcon {
                anchors.centerIn: parent
                visible: avatarImage.status !== Image.Ready
                name: "person"
                color: Theme.textSecondary
                size: parent.width * 0.6
            }
        }

        Column {
            id: content

            readonly property real side: 30 * row.u + 80 * row.u + 20 * row.u
            x: row.mine ? parent.width - side - width : side
            y: 20 * row.u
            width: Math.min(row.maxBubble + 14 * row.u,
                            Math.max(bubble.width + (row.tail ? 14 * row.u : 0),
                                     header.visible ? header.implicitWidth : 0,
                                     quoteBox.width))
            spacing: 6 * row.u

            Row {
                id: header

                visible: !row.mine
                spacing: 6 * row.u
                // The owner or manager tag; looked up and built only for them.
                Loader {
                    id: tag

                    readonly property string file: row.roleTag < 3 ? "RowRoleTag.qml" : ""

                    anchors.verticalCenter: parent.verticalCenter
                    visible: item !== null
                    onFileChanged: row.load(tag, file)
                    Component.onCompleted: row.load(tag, file)
                }
                Text {
                    objectName: "senderLine"
                    text: row.senderName + "  "
                    textFormat: Text.PlainText
                    color: Theme.textTertiary
                    font.pixelSize: Theme.rpxFontSizeSmall * row.u
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, row.maxBubble * 0.7)
                }
                Text {
                    anchors.baseline: parent.children[1].baseline
                    text: row.time
                    textFormat: Text.PlainText
                    color: Theme.textPlaceholder
                    font.pixelSize: Theme.rpxFontSizeCaption * row.u
                }
            }

            Item {
                id: bubbleLine

                width: parent.width
                height: bubble.height

                // Half of a turned square beside the bubble, on the sender's side: far
                // cheaper per row than painting a canvas.
                Item {
                    id: tailShape

                    visible: row.tail
                    x: row.mine ? bubble.x + bubble.width : 0
                    y: row.type === "text" ? 12 * row.u : (bubble.height - height) / 2
                    width: 14 * row.u
                    height: 26 * row.u
                    clip: true
                    Rectangle {
                        width: tailShape.height / Math.SQRT2
                        height: width
                        x: (row.mine ? 0 : tailShape.width) - width / 2
                        y: (tailShape.height - height) / 2
                        rotation: 45
                        antialiasing: true
                        color: row.mine ? Theme.bubbleMine : Theme.bubbleTheirs
                    }
                }

                Item {
                    id: bubble

                    objectName: "bubble"
                    readonly property bool isText: row.form === "text"
                    x: row.mine ? parent.width - width - (row.tail ? 14 * row.u : 0)
                                : (row.tail ? 14 * row.u : 0)
                    width: isText ? textBubble.width : kindView.width
                    height: isText ? textBubble.height : kindView.height

                    Rectangle {
                        id: textBubble

                        visible: bubble.isText
                        width: Math.min(row.maxBubble, (row.links ? textBody.width : textBody.contentWidth) + 36 * row.u)
                        height: textBody.height + 20 * row.u
                        radius: Theme.rpxRadiusSmall * row.u
                        color: row.mine ? Theme.bubbleMine : Theme.bubbleTheirs

                        // Plain text is laid out once at the widest a bubble allows and the
                        // bubble takes the width of its longest line: sizing it by its implicit
                        // width laid it out two or three times. Right-aligned (RTL) text is
                        // moved left by the room it leaves, so it stays in the bubble. Markup
                        // reports no line width of its own, so it keeps its implicit width.
                        Text {
                            id: textBody

                            objectName: "bubbleText"
                            x: 18 * row.u - (effectiveHorizontalAlignment === Text.AlignRight
                                             ? width - contentWidth : 0)
                            y: 10 * row.u
                            width: row.links ? Math.min(implicitWidth, row.maxBubble - 36 * row.u)
                                             : row.maxBubble - 36 * row.u
                            // With links: markup built from escaped pieces by the model.
                            textFormat: row.links ? Text.RichText : Text.PlainText
                            text: bubble.isText ? row.body : ""
                            wrapMode: Text.Wrap
                            lineHeight: 1.3
                            color: Theme.text
                            font.pixelSize: Theme.rpxFontSizeSubhead * row.u
                            onLinkActivated: link => row.linkActivated(link)
                        }
                    }

                    // The bubble of a media or card kind; its tap is the row's, joined once per
                    // bubble made rather than watched by an object in every row.
                    Loader {
                        id: kindView

                        onLoaded: {
                            // Not every bubble has a tap of its own.
                            const tapped = item["tapped"]
                            if (tapped)
                                tapped.connect(row.contentTapped)
                        }
                    }
                }
            }

            // The quoted message under a reply; built only for replies.
            Loader {
                id: quoteBox

                readonly property string file: row.form === "text" && row.quote !== "" ? "RowQuote.qml" : ""

                anchors.right: row.mine ? parent.right : undefined
                visible: item !== null
                onFileChanged: row.load(quoteBox, file)
                Component.onCompleted: row.load(quoteBox, file)
            }
        }
    }

    // The one optional part a row has besides its message, built only where it shows: the
    // system line of a recalled or event message, else the sending mark beside the user's
    // own bubble, else the presence dot on someone else's avatar.
    Loader {
        id: part

        readonly property bool mark: !row.isSystem && row.mine && row.status !== "sent"
        readonly property bool presence: !row.isSystem && !row.mine && row.online

        x: row.isSystem ? 0
           : mark ? content.x - 12 * row.u - width
           : avatarBox.x + 88 * row.u - width
        y: row.isSystem ? timeLine.height
           : message.y + (mark ? content.y + (bubbleLine.y + bubbleLine.height / 2) - height / 2
                                : avatarBox.y + 88 * row.u - height)
        readonly property string file: row.isSystem ? "RowSystemLine.qml"
                                       : mark ? "RowStatusMark.qml"
                                       : presence ? "RowPresenceDot.qml" : ""
        onFileChanged: row.load(part, file)
        Component.onCompleted: row.load(part, file)
    }
}
