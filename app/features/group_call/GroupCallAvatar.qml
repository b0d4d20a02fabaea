import QtQuick
import Vantorell.Ui

// A member's avatar on the group-call stage: a rounded square with a green ring while the
// member speaks, a red microphone-off badge (bottom right) while in the call with the
// microphone off and a green screen badge (top left) while sharing. `size` is in pixels;
// `unit` is the layout unit of the narrow form (1 on the desktop).
Item {
    id: avatar

    property string avatarUrl
    property real size: 84
    property bool desktop: false
    property real unit: 1
    property bool speaking: false
    property bool inCall: false
    property bool micOn: false
    property bool sharing: false

    readonly property real corner: size * (desktop ? 0.16 : 0.14)
    readonly property real ringWidth: desktop ? 3 : 6 * unit
    readonly property real ringGap: desktop ? 5 : 10 * unit
    readonly property real badgeIcon: size * 0.24
    readonly property real badgePadding: desktop ? 4 : 8 * unit

    implicitWidth: size
    implicitHeight: size

    Rectangle {
        objectName: "groupCallSpeakingRing"
        visible: avatar.speaking
        anchors.centerIn: parent
        width: avatar.size + 2 * (avatar.ringGap + avatar.ringWidth)
        height: width
        radius: avatar.desktop ? avatar.size * 0.16 + 5 : avatar.size * 0.2
        color: "transparent"
        border.width: avatar.ringWidth
        border.color: Theme.callSharing
    }

    ContactAvatar {
        x: 0
        y: 0
        unit: 1
        sizePx: avatar.size
        cornerRpx: avatar.corner
        avatarUrl: avatar.avatarUrl
        placeholderIcon: "person"
    }

    Rectangle {
        objectName: "groupCallMicOffBadge"
        visible: avatar.inCall && !avatar.micOn
        width: avatar.badgeIcon + 2 * avatar.badgePadding
        height: width
        radius: width / 2
        x: avatar.size - width * 0.7
        y: avatar.size - height * 0.7
        color: Theme.callHangup

        KitIcon {
            anchors.centerIn: parent
            name: "micOff"
            size: avatar.badgeIcon
            color: Theme.callIcon
        }
    }

    Rectangle {
        objectName: "groupCallSharingBadge"
        visible: avatar.sharing
        width: avatar.badgeIcon + 2 * avatar.badgePadding
        height: width
        radius: width / 2
        x: -width * 0.3
        y: -height * 0.3
        color: Theme.callSharing

        KitIcon {
            anchors.centerIn: parent
            name: "screenShare"
            size: avatar.badgeIcon
            color: Theme.callIcon
        }
    }
}
