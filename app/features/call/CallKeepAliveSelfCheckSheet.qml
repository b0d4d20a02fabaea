pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui
import Vantorell.Call

// The debug sheet of the call keep-alive: what this platform offers, six steps to try and the
// newest lines of their log.
Item {
    id: sheet

    required property CallKeepAliveSelfCheck check

    signal done(var result)

    width: parent ? parent.width : 420
    implicitHeight: column.implicitHeight

    component StepButton: Rectangle {
        id: step

        property string label

        signal tapped

        width: stepText.implicitWidth + 24
        height: 36
        radius: height / 2
        color: Theme.surfaceMuted

        Text {
            id: stepText

            anchors.centerIn: parent
            text: step.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontSizeBody
            color: Theme.textBody
        }
        MouseArea {
            anchors.fill: parent
            onClicked: step.tapped()
        }
    }

    Column {
        id: column

        x: 16
        width: parent.width - 32
        topPadding: 16
        bottomPadding: 16
        spacing: 12

        Text {
            text: "前台服务自检"
            textFormat: Text.PlainText
            font.bold: true
            font.pixelSize: Theme.fontSizeTitle
            color: Theme.text
        }
        Text {
            width: parent.width
            text: sheet.check.intro
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.fontSizeBody
            color: Theme.textMuted
        }
        Flow {
            width: parent.width
            spacing: 8

            StepButton {
                objectName: "selfCheckStartVoice"
                label: "起服务（语音）"
                onTapped: sheet.check.start(false)
            }
            StepButton {
                objectName: "selfCheckStartVideo"
                label: "起服务（视频）"
                onTapped: sheet.check.start(true)
            }
            StepButton {
                objectName: "selfCheckStop"
                label: "停服务"
                onTapped: sheet.check.stop()
            }
            StepButton {
                objectName: "selfCheckStatus"
                label: "查状态"
                onTapped: sheet.check.status()
            }
            StepButton {
                objectName: "selfCheckPermission"
                label: "查通知权限"
                onTapped: sheet.check.permission(false)
            }
            StepButton {
                objectName: "selfCheckRequest"
                label: "申请通知权限"
                onTapped: sheet.check.permission(true)
            }
        }
        Rectangle {
            objectName: "selfCheckLog"
            visible: sheet.check.shown.length > 0
            width: parent.width
            height: logColumn.implicitHeight + 16
            radius: Theme.radiusLarge
            color: Theme.callDiagPanel

            Column {
                id: logColumn

                x: 8
                y: 8
                width: parent.width - 16

                Repeater {
                    model: sheet.check.shown

                    Text {
                        required property string modelData

                        objectName: "selfCheckLine"
                        width: logColumn.width
                        text: modelData
                        textFormat: Text.PlainText
                        wrapMode: Text.WrapAnywhere
                        font.pixelSize: Theme.fontSizeFootnote
                        color: Theme.textStrong
                    }
                }
            }
        }
        StepButton {
            objectName: "selfCheckClose"
            label: "关闭"
            onTapped: {
                sheet.check.sheetClosed()
                sheet.done(undefined)
            }
        }
    }
}
