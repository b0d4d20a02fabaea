pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// Help: the expandable topics, then the support e-mail (copied) and the website (opened
// through the link check).
Rectangle {
    id: page

    required property AboutController controller

    readonly property real u: Rpx.unit
    readonly property var topics: [
        { title: "help.notifyTitle",
          paragraphs: ["help.notifyP1", "help.notifyP2", "help.notifyP3", "help.notifyP4",
                       "help.notifyP5", "help.notifyP6"] },
        { title: "help.certTitle", paragraphs: ["help.certP1"] }
    ]

    objectName: "docPage"
    color: Theme.pageBackground

    MinePageBar {
        id: bar

        title: I18n.t("user.help")
        onBack: page.controller.back()
    }

    Flickable {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: column

            width: parent.width
            bottomPadding: 30 * page.u

            Repeater {
                model: page.topics

                Column {
                    id: topic

                    required property int index
                    required property var modelData
                    property bool expanded: index === 0

                    objectName: "helpTopic" + index
                    width: column.width
                    topPadding: 16 * page.u

                    Rectangle {
                        objectName: "helpTopicTitle"
                        width: parent.width
                        // A question longer than the row (Spanish, French) wraps and the row
                        // grows with it.
                        height: Math.max(96 * page.u, topicTitle.implicitHeight + 40 * page.u)
                        color: titleTap.pressed ? Theme.surfacePressed : Theme.surface

                        Text {
                            id: topicTitle

                            anchors.verticalCenter: parent.verticalCenter
                            x: 30 * page.u
                            width: parent.width - 110 * page.u
                            text: I18n.t(topic.modelData.title)
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            maximumLineCount: 3
                            elide: Text.ElideRight
                            font.pixelSize: Theme.rpxFontSizeLarge * page.u
                            font.weight: Font.Medium
                            color: Theme.text
                        }
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            x: parent.width - 30 * page.u - width
                            name: "chevronDown"
                            size: 36 * page.u
                            rotation: topic.expanded ? 180 : 0
                            color: Theme.textHint
                        }
                        TapHandler {
                            id: titleTap

                            onTapped: topic.expanded = !topic.expanded
                        }
                        HoverHandler { cursorShape: Qt.PointingHandCursor }
                    }

                    Rectangle {
                        objectName: "helpTopicBody"
                        visible: topic.expanded
                        width: parent.width
                        height: paragraphs.height
                        color: Theme.surface

                        Column {
                            id: paragraphs

                            x: 30 * page.u
                            width: parent.width - 60 * page.u
                            bottomPadding: 24 * page.u
                            spacing: 16 * page.u

                            Repeater {
                                model: topic.modelData.paragraphs

                                Text {
                                    required property string modelData
                                    width: paragraphs.width
                                    text: I18n.t(modelData)
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    lineHeight: 1.4
                                    font.pixelSize: Theme.rpxFontSizeBody * page.u
                                    color: Theme.textMuted
                                }
                            }
                        }
                    }
                }
            }

            MineList {
                header: I18n.t("user.contactUs")
                topGap: true
                dividerIndent: 30

                MineListItem {
                    objectName: "help-contact-email"
                    title: I18n.t("user.contactEmail")
                    value: page.controller.supportEmail
                    arrow: true
                    tappable: true
                    onTapped: page.controller.copyEmail()
                }
                MineListItem {
                    objectName: "help-contact-website"
                    title: I18n.t("user.contactWebsite")
                    value: page.controller.websiteHost
                    arrow: true
                    tappable: true
                    onTapped: page.controller.openWebsite()
                }
            }
        }
    }
}
