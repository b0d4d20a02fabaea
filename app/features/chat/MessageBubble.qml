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

    // The parts a row has only where they show, made from their files when first needed and
    // dropped when the row (reused for another message) no longer shows them: most rows are
    // plain texts and make none, not even an empty loader.
    property Item timeLine: null
    property Item tagPart: null
    property Item quotePart: null
    // The system line, else the sending mark, else the presence dot.
    property Item sidePart: null
    property string sideFile: ""
    // The bubble of a media or card kind.
    property Item kindPart: null
    property string kindMade: ""
    property bool completed: false

    readonly property real lineHeight: timeLine ? timeLine.height : 0

    height: lineHeight + (isSystem ? (sidePart ? sidePart.height : 0) : message.height)

    // The bubble file of a media or card kind, chosen by the row's form; text rows, most of
    // them, make none.
    function kindFileOf(form: string): string {
        switch (form) {
        case "text":
        case "system": return ""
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

    function drop(part: Item) {
        if (part) {
            // Gone from the frame now, though deleted later.
            part.visible = false
            part.parent = null
            part.destroy()
        }
    }
    // Makes the part of `file` in `parentItem`, then gives it its place: `place` returns the
    // bindings of its x and y, which may read the part's own size.
    function make(file: string, parentItem: Item, place): Item {
        const component = Qt.createComponent(file)
        const made = component.createObject(parentItem, { row: row })
        if (!made) {
            console.warn(component.errorString())
            return null
        }
        if (place)
            place(made)
        return made
    }

    function syncParts() {
        if (!completed)
            return
        if ((divider !== "") !== (timeLine !== null)) {
            drop(timeLine)
            timeLine = divider !== "" ? make("RowDivider.qml", row, null) : null
        }
        // The roles themselves, not properties bound to them: those may not have followed yet.
        const system = form === "system"
        const wantTag = !system && !mine && roleTag < 3
        if (wantTag !== (tagPart !== null)) {
            drop(tagPart)
            tagPart = wantTag ? make("RowRoleTag.qml", header, tag => {
                // Where a centring anchor would put it: an odd whole size centres at its
                // rounded-up half, keeping the box on whole pixels.
                const centre = size => Math.trunc(size) % 2 ? (size + 1) / 2 : size / 2
                tag.y = Qt.binding(() => centre(header.height) - centre(tag.height))
            }) : null
        }
        const wantQuote = form === "text" && quote !== ""
        if (wantQuote !== (quotePart !== null)) {
            drop(quotePart)
            quotePart = wantQuote ? make("RowQuote.qml", content, quoted => {
                quoted.x = Qt.binding(() => row.mine ? content.width - quoted.width : 0)
                quoted.y = Qt.binding(() => bubble.y + bubble.height + 6 * row.u)
            }) : null
        }
        syncSide()
        syncKind()
    }

    // The system line of a recalled or event message, else the sending mark beside the
    // user's own bubble, else the presence dot on someone else's avatar.
    function syncSide() {
        if (!completed)
            return
        const system = form === "system"
        const mark = !system && mine && status !== "sent"
        const presence = !system && !mine && online
        const file = system ? "RowSystemLine.qml"
                   : mark ? "RowStatusMark.qml"
                   : presence ? "RowPresenceDot.qml" : ""
        if (file === sideFile)
            return
        drop(sidePart)
        sideFile = file
        if (file === "") {
            sidePart = null
        } else if (system) {
            sidePart = make(file, row, line => { line.y = Qt.binding(() => row.lineHeight) })
        } else if (mark) {
            sidePart = make(file, message, mark => {
                mark.x = Qt.binding(() => content.x - 12 * row.u - mark.width)
                mark.y = Qt.binding(() => content.y + bubble.y + (bubble.height - mark.height) / 2)
            })
        } else {
            sidePart = make(file, message, dot => {
                dot.x = Qt.binding(() => avatarBox.x + 88 * row.u - dot.width)
                dot.y = Qt.binding(() => avatarBox.y + 88 * row.u - dot.height)
            })
        }
    }

    function syncKind() {
        const kindFile = kindFileOf(form)
        if (kindFile === kindMade)
            return
        drop(kindPart)
        kindMade = kindFile
        if (kindFile === "") {
            kindPart = null
            return
        }
        // What the kind reads of the row, followed as it changes: made with the values of now,
        // then bound (an object made by a component takes no bindings as initial values).
        const follow = { payload: () => row.payload, unit: () => row.u }
        switch (form) {
        case "image":
        case "video":
            follow.windowWidth = () => row.width
            break
        case "voice":
            follow.mine = () => row.mine
            follow.playingUrl = () => row.playingVoice
            break
        case "location":
            follow.maxWidth = () => row.maxBubble
            break
        case "emoji":
        case "file":
        case "contact":
        case "tunora":
        case "news":
            break
        default: // a call, or a kind this version does not know
            follow.mine = () => row.mine
        }
        const initial = {}
        for (const name in follow)
            initial[name] = follow[name]()
        const component = Qt.createComponent(kindFile)
        const made = component.createObject(bubble, initial)
        if (!made) {
            console.warn(component.errorString())
        } else {
            for (const name in follow)
                made[name] = Qt.binding(follow[name])
        }
        // Not every bubble has a tap of its own; its tap is the row's.
        if (made && made["tapped"])
            made["tapped"].connect(row.contentTapped)
        kindPart = made
    }

    onDividerChanged: syncParts()
    onRoleTagChanged: syncParts()
    onMineChanged: syncParts()
    onQuoteChanged: syncParts()
    onFormChanged: syncParts()
    onStatusChanged: syncSide()
    onOnlineChanged: syncSide()
    Component.onCompleted: {
        completed = true
        syncParts()
    }

    Item {
        id: message

        visible: !row.isSystem
        y: row.lineHeight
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

        // The sender's header over the bubble, the bubble with its tail, and the quote under
        // a reply, laid out by hand: no positioner to watch every row's parts.
        Item {
            id: content

            readonly property real side: 30 * row.u + 80 * row.u + 20 * row.u
            x: row.mine ? parent.width - side - width : side
            y: 20 * row.u
            width: Math.min(row.maxBubble + 14 * row.u,
                            Math.max(bubble.width + (row.tail ? 14 * row.u : 0),
                                     header.visible ? header.implicitWidth : 0,
                                     row.quotePart ? row.quotePart.width : 0))
            height: row.quotePart ? row.quotePart.y + row.quotePart.height : bubble.y + bubble.height

            // The owner or manager tag (made only for them), the name and the time.
            Item {
                id: header

                visible: !row.mine
                readonly property real tagRoom: row.tagPart ? row.tagPart.width + 6 * row.u : 0
                implicitWidth: tagRoom + senderLine.width + 6 * row.u + timeText.implicitWidth
                height: Math.max(senderLine.height, row.tagPart ? row.tagPart.height : 0)
                Text {
                    id: senderLine

                    objectName: "senderLine"
                    x: header.tagRoom
                    // Not laid out at all on the user's own rows, which show no header.
                    text: row.mine ? "" : row.senderName + "  "
                    textFormat: Text.PlainText
                    color: Theme.textTertiary
                    font.pixelSize: Theme.rpxFontSizeSmall * row.u
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, row.maxBubble * 0.7)
                }
                Text {
                    id: timeText

                    x: senderLine.x + senderLine.width + 6 * row.u
                    anchors.baseline: senderLine.baseline
                    text: row.mine ? "" : row.time
                    textFormat: Text.PlainText
                    color: Theme.textPlaceholder
                    font.pixelSize: Theme.rpxFontSizeCaption * row.u
                }
            }

            // Half of a turned square beside the bubble, on the sender's side: far cheaper
            // per row than painting a canvas.
            Item {
                id: tailShape

                visible: row.tail
                x: row.mine ? bubble.x + bubble.width : 0
                y: bubble.y + (row.type === "text" ? 12 * row.u : (bubble.height - height) / 2)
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

            // A text bubble is drawn here; a media or card kind's bubble is made inside it
            // and the box takes its size, painting nothing of its own.
            Rectangle {
                id: bubble

                objectName: "bubble"
                readonly property bool isText: row.form === "text"
                x: row.mine ? parent.width - width - (row.tail ? 14 * row.u : 0)
                            : (row.tail ? 14 * row.u : 0)
                y: header.visible ? header.height + 6 * row.u : 0
                width: isText ? Math.min(row.maxBubble, (row.links ? textBody.width : textBody.contentWidth) + 36 * row.u)
                              : (row.kindPart ? row.kindPart.width : 0)
                height: isText ? textBody.height + 20 * row.u : (row.kindPart ? row.kindPart.height : 0)
                radius: Theme.rpxRadiusSmall * row.u
                color: !isText ? "transparent" : row.mine ? Theme.bubbleMine : Theme.bubbleTheirs

                // Plain text is laid out once at the widest a bubble allows and the bubble
                // takes the width of its longest line: sizing it by its implicit width laid it
                // out two or three times. Right-aligned (RTL) text is moved left by the room it
                // leaves, so it stays in the bubble. Markup reports no line width of its own,
                // so it keeps its implicit width.
                Text {
                    id: textBody

                    objectName: "bubbleText"
                    visible: bubble.isText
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
        }
    }
}
