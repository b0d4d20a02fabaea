import QtQuick
import Vantorell.Ui

// One row of the message list: the time line above it, then either a centred system line
// (recalled or event) or the avatar, the sender's header, the bubble and the sending mark.
// Kept light: text bubbles are drawn in place; other kinds load their own bubble, whose
// pictures decode asynchronously at their shown size. The row has no pointer handlers of
// its own for the menu and the link cursor: the list has one set for all its rows and asks
// the row under the point through `onMessage` and `linkAt`.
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
    // The link of a text bubble under the point (in scene coordinates), or "".
    function linkAt(scenePoint: point): string {
        if (!links || !bubble.isText)
            return ""
        const at = textBody.mapFromItem(null, scenePoint)
        return textBody.contains(at) ? textBody.linkAt(at.x, at.y) : ""
    }

    height: timeLine.height + (isSystem ? part.height : message.height)

    // The time line; most rows have none, so it is built only where it shows.
    Loader {
        id: timeLine

        width: parent.width
        active: row.divider !== ""
        sourceComponent: dividerView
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
            TapHandler {
                objectName: "avatarTap"
                onTapped: row.avatarTapped()
            }
            HoverHandler { cursorShape: Qt.PointingHandCursor }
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
                    anchors.verticalCenter: parent.verticalCenter
                    active: row.roleTag < 3
                    visible: active
                    sourceComponent: tagView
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
                        width: Math.min(row.maxBubble, textBody.implicitWidth + 36 * row.u)
                        height: textBody.height + 20 * row.u
                        radius: Theme.rpxRadiusSmall * row.u
                        color: row.mine ? Theme.bubbleMine : Theme.bubbleTheirs

                        Text {
                            id: textBody

                            objectName: "bubbleText"
                            x: 18 * row.u
                            y: 10 * row.u
                            width: Math.min(implicitWidth, row.maxBubble - 36 * row.u)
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

                    // The bubble of a media or card kind.
                    Loader {
                        id: kindView

                        active: !bubble.isText && row.form !== "system"
                        sourceComponent: kindHost
                    }
                }
            }

            // The quoted message under a reply; built only for replies.
            Loader {
                id: quoteBox

                anchors.right: row.mine ? parent.right : undefined
                active: row.form === "text" && row.quote !== ""
                visible: active
                sourceComponent: quoteView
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
        active: row.isSystem || mark || presence
        sourceComponent: row.isSystem ? systemView : mark ? statusView : presenceView
    }

    // The kind bubbles are made by the Loader above, which Qt 6.4 cannot do for bound
    // components, so they read the row by id.
    // qmllint disable unqualified
    // The bubble of a media or card kind, chosen by the row's form. Its components live in
    // here so that text rows, most of them, never make them.
    Component {
        id: kindHost
        Loader {
            sourceComponent: {
                switch (row.form) {
                case "image": return imageView
                case "emoji": return stickerView
                case "video": return videoView
                case "voice": return voiceView
                case "file": return fileView
                case "location": return locationView
                case "contact": return contactView
                case "webrtc": return callView
                case "tunora": return musicView
                case "news": return newsView
                default: return unsupportedView
                }
            }

            Component {
                id: imageView
                ImageBubble {
                    payload: row.payload; unit: row.u; windowWidth: row.width
                    onTapped: row.contentTapped()
                }
            }
            Component {
                id: stickerView
                StickerBubble { payload: row.payload; unit: row.u; onTapped: row.contentTapped() }
            }
            Component {
                id: videoView
                VideoBubble {
                    payload: row.payload; unit: row.u; windowWidth: row.width
                    onTapped: row.contentTapped()
                }
            }
            Component {
                id: voiceView
                VoiceBubble {
                    payload: row.payload; unit: row.u; mine: row.mine; playingUrl: row.playingVoice
                    onTapped: row.contentTapped()
                }
            }
            Component {
                id: fileView
                FileBubble { payload: row.payload; unit: row.u; onTapped: row.contentTapped() }
            }
            Component {
                id: locationView
                LocationBubble {
                    payload: row.payload; unit: row.u; maxWidth: row.maxBubble
                    onTapped: row.contentTapped()
                }
            }
            Component {
                id: contactView
                ContactBubble { payload: row.payload; unit: row.u; onTapped: row.contentTapped() }
            }
            Component {
                id: callView
                CallBubble {
                    payload: row.payload; unit: row.u; mine: row.mine
                    onTapped: row.contentTapped()
                }
            }
            Component {
                id: musicView
                MusicCardBubble { payload: row.payload; unit: row.u; onTapped: row.contentTapped() }
            }
            Component {
                id: newsView
                NewsCardBubble { payload: row.payload; unit: row.u; onTapped: row.contentTapped() }
            }
            Component {
                id: unsupportedView
                UnsupportedBubble { payload: row.payload; unit: row.u; mine: row.mine }
            }
        }
    }
    Component {
        id: statusView
        Item {
            objectName: "statusMark"
            width: 36 * row.u
            height: width
            CircularSpinner {
                objectName: "sendingSpinner"
                anchors.centerIn: parent
                visible: row.status !== "failed"
                width: 28 * row.u
                height: width
                strokeWidth: 2
            }
            Rectangle {
                objectName: "failedMark"
                anchors.fill: parent
                visible: row.status === "failed"
                radius: width / 2
                color: "transparent"
                border.color: Theme.error
                border.width: 2
                Text {
                    anchors.centerIn: parent
                    text: "!"
                    color: Theme.error
                    font.bold: true
                    font.pixelSize: Theme.rpxFontSizeSmall * row.u
                }
                TapHandler { onTapped: row.resendRequested() }
            }
        }
    }
    Component {
        id: dividerView
        Item {
            objectName: "rowDivider"
            height: dividerText.implicitHeight + 24 * row.u
            Text {
                id: dividerText

                anchors.centerIn: parent
                text: row.divider
                textFormat: Text.PlainText
                color: Theme.textSecondary
                font.pixelSize: Theme.rpxFontSizeCaption * row.u
            }
        }
    }
    Component {
        id: presenceView
        Rectangle {
            objectName: "presenceDot"
            width: 20 * row.u
            height: width
            radius: width / 2
            color: Theme.secondary
            border.color: Theme.surface
            border.width: 1.5
        }
    }
    Component {
        id: tagView
        Rectangle {
            objectName: "roleTag"
            width: tagText.implicitWidth + 12 * row.u
            height: tagText.implicitHeight + 4 * row.u
            radius: 4 * row.u
            color: row.roleTag === 1 ? Theme.attention : Theme.primary
            Text {
                id: tagText

                anchors.centerIn: parent
                text: row.roleTag === 1 ? I18n.t("group.owner") : I18n.t("group.manage")
                textFormat: Text.PlainText
                color: Theme.textInverse
                font.pixelSize: Theme.rpxFontSizeTiny * row.u
            }
        }
    }
    Component {
        id: quoteView
        Rectangle {
            objectName: "rowQuote"
            width: Math.min(380 * row.u, quoteText.implicitWidth + 24 * row.u)
            height: quoteText.implicitHeight + 12 * row.u
            radius: 6 * row.u
            color: Theme.dividerStrong
            Text {
                id: quoteText

                anchors.centerIn: parent
                width: Math.min(implicitWidth, 356 * row.u)
                text: row.quote
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textTertiary
                font.pixelSize: Theme.rpxFontSizeSmall * row.u
            }
        }
    }
    Component {
        id: systemView
        Item {
            width: row.width
            height: systemPill.height + 32 * row.u
            Rectangle {
                id: systemPill

                readonly property bool linked: row.reeditShown && row.type === "text"
                anchors.centerIn: parent
                width: Math.min(systemLine.implicitWidth + 24 * row.u
                                + (linked ? reeditLink.implicitWidth + 12 * row.u : 0),
                                row.width - 60 * row.u)
                height: systemLine.implicitHeight + 12 * row.u
                radius: Theme.rpxRadiusSmall * row.u
                color: Theme.scrimLight
                Text {
                    id: reeditLink

                    objectName: "reeditLink"
                    visible: systemPill.linked
                    anchors { right: parent.right; rightMargin: 12 * row.u; verticalCenter: parent.verticalCenter }
                    text: I18n.t("common.reedit")
                    textFormat: Text.PlainText
                    // The line's own colour, marked as a link by weight and underline: pale
                    // blue on the grey pill could hardly be read.
                    color: Theme.systemLineLink
                    font.underline: true
                    font.weight: Font.DemiBold
                    font.pixelSize: Theme.rpxFontSizeCaption * row.u
                    TapHandler { onTapped: row.reeditRequested() }
                }
                Text {
                    id: systemLine

                    objectName: "systemLine"
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12 * row.u
                    width: Math.min(implicitWidth, row.width - 84 * row.u
                                    - (systemPill.linked ? reeditLink.implicitWidth + 12 * row.u : 0))
                    text: row.systemText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.textInverse
                    font.pixelSize: Theme.rpxFontSizeCaption * row.u
                }
            }
        }
    }
    // qmllint enable unqualified
}
