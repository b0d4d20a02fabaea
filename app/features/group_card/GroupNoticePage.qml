import QtQuick
import QtQuick.Controls.Basic
import Vantorell.Ui
import Vantorell.GroupCard

// A group's notice: shown to every member, editable and saved by owners and managers.
Rectangle {
    id: page

    required property GroupNoticeController controller
    property string groupId
    property bool canEdit: false

    color: Theme.surface

    function save() {
        page.controller.save(input.text)
    }

    Connections {
        target: page.controller

        function onLoaded() {
            input.text = page.controller.notice
            if (page.controller.editable)
                input.forceActiveFocus()
        }
    }

    Component.onCompleted: {
        if (!page.controller.loading)
            input.text = page.controller.notice
    }

    GroupPageBar {
        id: bar

        title: I18n.t("group.notice")
        canGoBack: page.controller.canGoBack
        onBack: page.controller.goBack()

        ZavixAppBarAction {
            objectName: "group-notice-save"
            visible: page.controller.editable
            label: I18n.t("common.save")
            busy: page.controller.saving
            callback: page.controller.loading ? null : page.save
        }
    }

    CircularSpinner {
        anchors.centerIn: parent
        width: 28
        height: 28
        visible: page.controller.loading
    }

    ScrollView {
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        visible: !page.controller.loading

        TextArea {
            id: input

            objectName: "group-notice-input"
            readOnly: !page.controller.editable
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            padding: 40 * Rpx.unit
            font.pixelSize: Theme.rpxFontSizeLarge * Rpx.unit
            color: Theme.textBody
            selectByMouse: true
            background: null
        }
    }
}
