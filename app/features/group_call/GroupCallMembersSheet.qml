pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.GroupCall

// Everybody of the call's member list: me, the others in the call, then the group's members
// who are not in it; each with the avatar, the name, share and microphone marks and a status.
Item {
    id: sheet

    required property GroupCallPageController controller
    readonly property real u: Rpx.unit

    signal done(var result)

    width: parent ? parent.width : 480
    implicitHeight: Math.min(title.implicitHeight + list.contentHeight + 60 * u,
                             (Window.height > 0 ? Window.height : 800) * 0.7)

    Text {
        id: title

        objectName: "groupCallMembersTitle"
        anchors.top: parent.top
        anchors.topMargin: 30 * sheet.u
        anchors.horizontalCenter: parent.horizontalCenter
        text: sheet.controller ? I18n.t("group.callMembersTitle", { n: sheet.controller.inCallCount })
                               : ""
        textFormat: Text.PlainText
        font.bold: true
        font.pixelSize: Theme.rpxFontSizeTitle * sheet.u
        color: Theme.text
    }

    ListView {
        id: list

        anchors.top: title.bottom
        anchors.topMargin: 20 * sheet.u
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        clip: true
        model: sheet.controller ? sheet.controller.members : null
        interactive: contentHeight > height

        delegate: Item {
            id: row

            required property string userId
            required property string name
            required property string avatar
            required property bool inCall
            required property bool micOn
            required property bool sharing
            required property string status

            objectName: "group-call-member-row-" + userId
            width: list.width
            height: 110 * sheet.u

            ContactAvatar {
                id: face

                anchors.left: parent.left
                anchors.leftMargin: 30 * sheet.u
                anchors.verticalCenter: parent.verticalCenter
                unit: sheet.u
                sizeRpx: 70
                cornerRpx: 10
                avatarUrl: row.avatar
                placeholderIcon: "person"
            }
            Text {
                anchors.left: face.right
                anchors.leftMargin: 20 * sheet.u
                anchors.right: marks.left
                anchors.rightMargin: 12 * sheet.u
                anchors.verticalCenter: parent.verticalCenter
                text: row.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.rpxFontSizeBody * sheet.u
                color: Theme.text
            }
            Row {
                id: marks

                anchors.right: parent.right
                anchors.rightMargin: 30 * sheet.u
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12 * sheet.u

                KitIcon {
                    objectName: "groupCallMemberSharing"
                    visible: row.sharing
                    anchors.verticalCenter: parent.verticalCenter
                    name: "screenShare"
                    size: 34 * sheet.u
                    color: Theme.callSharing
                }
                KitIcon {
                    objectName: "groupCallMemberMicOff"
                    visible: row.inCall && !row.micOn
                    anchors.verticalCenter: parent.verticalCenter
                    name: "micOff"
                    size: 34 * sheet.u
                    color: Theme.callHangup
                }
                Text {
                    objectName: "groupCallMemberStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.status
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.rpxFontSizeSmall * sheet.u
                    color: row.inCall ? Theme.textStrong : Theme.textSecondary
                }
            }
        }
    }
}
