import QtQuick
import Vantorell.Ui

// One read-only message of the record search or its context sheet: the optional link to the
// messages around it, the message's bubble without a menu, and a thin line under it.
Rectangle {
    id: entry

    required property int index
    required property string form
    required property string type
    required property bool mine
    required property string senderName
    required property string avatar
    required property string time
    required property string systemText
    required property string body
    required property bool links
    required property string quote
    required property string boxLabel
    required property var payload
    required property string status
    required property int roleTag
    required property string msgId
    required property real unit
    property bool circleAvatar: false
    property string playingVoice: ""
    // Offer the link to the messages around this one.
    property bool contextLink: false
    // The message a context sheet was opened for.
    property bool highlighted: false

    signal contentTapped()
    signal contextRequested()
    signal linkActivated(string link)

    width: ListView.view ? ListView.view.width : (parent ? parent.width : 0)
    height: column.height
    color: highlighted ? Theme.divider : "transparent"

    Column {
        id: column

        width: parent.width

        Item {
            visible: entry.contextLink
            width: parent.width
            height: visible ? contextText.implicitHeight + 20 * entry.unit : 0

            Text {
                id: contextText

                objectName: "recordContextLink"
                anchors.right: parent.right
                anchors.rightMargin: 30 * entry.unit
                anchors.bottom: parent.bottom
                text: I18n.t("message.viewContext")
                textFormat: Text.PlainText
                color: Theme.primary
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeSmall, entry.unit, DesktopFlags.features)

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                TapHandler {
                    onTapped: entry.contextRequested()
                }
            }
        }

        MessageBubble {
            width: parent.width
            index: entry.index
            message {
                form: entry.form
                type: entry.type
                mine: entry.mine
                senderName: entry.senderName
                avatar: entry.avatar
                time: entry.time
                divider: ""
                systemText: entry.systemText
                body: entry.body
                links: entry.links
                quote: entry.quote
                boxLabel: entry.boxLabel
                payload: entry.payload
                status: entry.status
                roleTag: entry.roleTag
            }
            unit: entry.unit
            circleAvatar: entry.circleAvatar
            online: false
            playingVoice: entry.playingVoice
            onContentTapped: entry.contentTapped()
            onLinkActivated: link => entry.linkActivated(link)
        }

        Rectangle {
            width: parent.width
            height: 1
            color: Theme.surfacePressed
        }
    }
}
