pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call
import Vantorell.GroupCall

// The middle band of a joined group call, rebuilt from every view: the remote screen share,
// my screen card, the speaker view or the avatar wall. The narrow form is sized in layout
// units (`unit`), the desktop form in pixels.
Item {
    id: stage

    required property GroupCallPageController controller
    property bool desktop: false
    property real unit: 1

    readonly property string layout: controller.stage

    clip: true

    // The remote screen, fitted inside, with the sharer's chip.
    Item {
        id: screenSlot

        anchors.fill: parent
        readonly property bool shown: stage.layout === "screen"

        Repeater {
            model: screenSlot.shown ? 1 : 0

            Item {
                objectName: "groupCallScreenView"
                anchors.fill: parent

                CallVideoView {
                    objectName: "groupCallScreenVideo"
                    anchors.fill: parent
                    controller: stage.controller.screenVideo
                    stream: "screen"
                    cover: false
                }

                Rectangle {
                    objectName: "groupCallSharerChip"
                    anchors.left: parent.left
                    anchors.bottom: parent.bottom
                    anchors.leftMargin: stage.desktop ? 24 : 24 * stage.unit
                    anchors.bottomMargin: anchors.leftMargin
                    height: chipRow.implicitHeight + (stage.desktop ? 12 : 20 * stage.unit)
                    width: chipRow.implicitWidth + (stage.desktop ? 24 : 40 * stage.unit)
                    radius: height / 2
                    color: Theme.callScrim

                    Row {
                        id: chipRow

                        anchors.centerIn: parent
                        spacing: stage.desktop ? 6 : 10 * stage.unit

                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "screenShare"
                            size: stage.desktop ? 16 : 30 * stage.unit
                            color: Theme.callIcon
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: I18n.t("group.callIsSharing", { name: stage.controller.sharerName })
                            textFormat: Text.PlainText
                            color: Theme.callText
                            font.pixelSize: stage.desktop ? Theme.fontSizeFootnote
                                                          : Theme.rpxFontSizeFootnote * stage.unit
                        }
                    }
                }
            }
        }
    }

    // My own share: a card instead of my picture.
    Item {
        id: mineSlot

        anchors.fill: parent
        readonly property bool shown: stage.layout === "myScreen"

        Repeater {
            model: mineSlot.shown ? 1 : 0

            Column {
                objectName: "groupCallMyScreenCard"
                anchors.centerIn: parent
                width: parent.width - (stage.desktop ? 48 : 80 * stage.unit)
                spacing: stage.desktop ? 12 : 24 * stage.unit

                KitIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "screenShare"
                    size: stage.desktop ? 64 : 120 * stage.unit
                    color: Theme.callSharing
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: I18n.t("call.sharingNotice")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.callText
                    font.pixelSize: stage.desktop ? Theme.fontSizeLarge
                                                  : Theme.rpxFontSizeLarge * stage.unit
                }
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: I18n.t("group.callMyScreenHint")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.callTextDim
                    font.pixelSize: stage.desktop ? Theme.fontSizeFootnote
                                                  : Theme.rpxFontSizeFootnote * stage.unit
                }
            }
        }
    }

    // Everybody in the call as a grid of tiles.
    Item {
        id: wallSlot

        anchors.fill: parent
        readonly property bool shown: stage.layout === "wall"

        Repeater {
            model: wallSlot.shown ? 1 : 0

            Item {
                id: wall

                readonly property int count: stage.controller.inCallMembers.count
                readonly property var desk: stage.controller.desktopWall(wall.width, wall.count)
                readonly property int columns: stage.desktop ? desk.columns
                                                             : stage.controller.wallColumns(wall.count)
                readonly property real gap: stage.desktop ? 20 : 40 * stage.unit
                readonly property real side: stage.desktop ? desk.sidePadding : 40 * stage.unit
                readonly property real topPad: stage.desktop ? 28 : 40 * stage.unit
                readonly property real room: stage.desktop ? wall.width - 56 : wall.width - 2 * wall.side
                readonly property real cellWidth: {
                    const w = (wall.room - (wall.columns - 1) * wall.gap) / wall.columns
                    return stage.desktop ? Math.min(220, w) : w
                }
                readonly property real cellHeight: wall.cellWidth / (stage.desktop ? 0.9 : 0.82)

                objectName: "groupCallWall"
                anchors.fill: parent

                Text {
                    objectName: "groupCallEmpty"
                    visible: wall.count === 0
                    anchors.centerIn: parent
                    text: I18n.t("group.callEmpty")
                    textFormat: Text.PlainText
                    color: Theme.callTextDim
                    font.pixelSize: stage.desktop ? Theme.fontSizeBody
                                                  : Theme.rpxFontSizeBody * stage.unit
                }

                Flickable {
                    anchors.fill: parent
                    visible: wall.count > 0
                    contentWidth: width
                    contentHeight: grid.implicitHeight + 2 * wall.topPad
                    interactive: contentHeight > height
                    clip: true

                    Grid {
                        id: grid

                        objectName: "groupCallWallGrid"
                        x: wall.side
                        y: wall.topPad
                        columns: wall.columns
                        columnSpacing: wall.gap
                        rowSpacing: wall.gap

                        Repeater {
                            model: stage.controller.inCallMembers

                            Item {
                                id: cell

                                required property string userId
                                required property string name
                                required property string avatar
                                required property bool speaking
                                required property bool inCall
                                required property bool micOn
                                required property bool sharing

                                width: wall.cellWidth
                                height: wall.cellHeight

                                GroupCallTile {
                                    anchors.centerIn: parent
                                    width: parent.width
                                    desktop: stage.desktop
                                    unit: stage.unit
                                    avatarSize: stage.desktop ? 84 : Math.min(150 * stage.unit,
                                                                              cell.width * 0.8)
                                    userId: cell.userId
                                    name: cell.name
                                    avatarUrl: cell.avatar
                                    speaking: cell.speaking
                                    inCall: cell.inCall
                                    micOn: cell.micOn
                                    sharing: cell.sharing
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    // The speaker big, the others in a strip under it.
    Item {
        id: speakerSlot

        anchors.fill: parent
        readonly property bool shown: stage.layout === "speaker"

        Repeater {
            model: speakerSlot.shown ? 1 : 0

            Item {
                id: speakerView

                readonly property var strip: stage.desktop
                    ? stage.controller.desktopStrip(speakerView.height, stage.controller.others.count)
                    : stage.controller.narrowStrip(speakerView.height / stage.unit)
                readonly property bool hasStrip: speakerView.strip.height !== undefined
                readonly property real stripHeight: !hasStrip ? 0
                    : stage.desktop ? speakerView.strip.height : speakerView.strip.height * stage.unit
                readonly property real stripAvatar: !hasStrip ? 0
                    : stage.desktop ? speakerView.strip.avatar : speakerView.strip.avatar * stage.unit
                readonly property var speaker: stage.controller.speaker

                objectName: "groupCallSpeakerView"
                anchors.fill: parent

                Item {
                    id: main

                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.top: parent.top
                    anchors.bottom: stripView.top

                    Column {
                        id: mainColumn

                        anchors.centerIn: parent
                        spacing: stage.desktop ? 6 : 16 * stage.unit
                        scale: Math.min(1, main.height / Math.max(1, implicitHeight),
                                        main.width / Math.max(1, implicitWidth))

                        GroupCallAvatar {
                            objectName: "group-call-member-" + (speakerView.speaker.userId ?? "")
                            anchors.horizontalCenter: parent.horizontalCenter
                            size: stage.desktop ? 150 : 200 * stage.unit
                            desktop: stage.desktop
                            unit: stage.unit
                            avatarUrl: speakerView.speaker.avatar ?? ""
                            speaking: true
                            inCall: speakerView.speaker.inCall ?? true
                            micOn: speakerView.speaker.micOn ?? true
                            sharing: speakerView.speaker.sharing ?? false
                        }
                        Item {
                            width: 1
                            height: stage.desktop ? 8 : 14 * stage.unit
                        }
                        Text {
                            objectName: "groupCallSpeakerName"
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: speakerView.speaker.name ?? ""
                            textFormat: Text.PlainText
                            font.bold: true
                            color: Theme.callText
                            font.pixelSize: stage.desktop ? Theme.groupCallSpeakerNameSize
                                                          : Theme.rpxFontSizeDisplay * stage.unit
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: I18n.t("group.callSpeaking")
                            textFormat: Text.PlainText
                            color: Theme.callSharing
                            font.pixelSize: stage.desktop ? Theme.fontSizeFootnote
                                                          : Theme.rpxFontSizeFootnote * stage.unit
                        }
                    }
                }

                ListView {
                    id: stripView

                    objectName: "groupCallSpeakerStrip"
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    height: speakerView.stripHeight
                    visible: speakerView.hasStrip
                    orientation: ListView.Horizontal
                    clip: true
                    spacing: stage.desktop ? 28 : 40 * stage.unit
                    leftMargin: spacing
                    rightMargin: spacing
                    model: speakerView.hasStrip ? stage.controller.others : null

                    delegate: Item {
                        id: stripCell

                        required property string userId
                        required property string name
                        required property string avatar
                        required property bool speaking
                        required property bool inCall
                        required property bool micOn
                        required property bool sharing

                        width: speakerView.stripAvatar + (stage.desktop ? 16 : 40 * stage.unit)
                        height: stripView.height

                        GroupCallTile {
                            anchors.centerIn: parent
                            width: parent.width
                            desktop: stage.desktop
                            unit: stage.unit
                            avatarSize: speakerView.stripAvatar
                            userId: stripCell.userId
                            name: stripCell.name
                            avatarUrl: stripCell.avatar
                            speaking: stripCell.speaking
                            inCall: stripCell.inCall
                            micOn: stripCell.micOn
                            sharing: stripCell.sharing
                        }
                    }
                }
            }
        }
    }
}
