pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The feature introduction: one paragraph per feature, the desktop's or the phone's list.
Rectangle {
    id: page

    required property AboutController controller

    readonly property real u: Rpx.unit

    objectName: "featurePage"
    color: Theme.pageBackground

    MinePageBar {
        id: bar

        title: I18n.t("user.featureIntro")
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
            topPadding: 16 * page.u
            bottomPadding: 30 * page.u

            Rectangle {
                width: parent.width
                height: items.height
                color: Theme.surface

                Column {
                    id: items

                    x: 30 * page.u
                    width: parent.width - 60 * page.u
                    topPadding: 24 * page.u
                    bottomPadding: 24 * page.u
                    spacing: 24 * page.u

                    Repeater {
                        model: page.controller.featureKeys

                        Text {
                            required property string modelData
                            objectName: "featureItem"
                            width: items.width
                            text: I18n.t(modelData)
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            lineHeight: 1.4
                            font.pixelSize: Theme.rpxFontSizeBody * page.u
                            color: Theme.textBody
                        }
                    }
                }
            }
        }
    }
}
