import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantorell.Ui

// The bottom sheet of Dialogs.showAppSheet: slides up from the bottom edge, at most 640 wide
// (or `maxSheetWidth`), at most 9/16 of the window high unless scroll-controlled. The content
// is made from `content` with `contentProperties`; its `done(result)` closes the sheet.
KitPopup {
    id: sheet

    required property Component content
    property var contentProperties: ({})
    property color sheetColor: Theme.surface
    property bool isScrollControlled: false
    property real topRadius: 0
    property real maxSheetWidth: -1
    property real maxSheetHeight: -1
    property real slide: 0
    property Item contentObject: null

    readonly property real parentWidth: parent ? parent.width : 0
    readonly property real parentHeight: parent ? parent.height : 0
    readonly property real heightLimit: Math.min(
        isScrollControlled ? parentHeight : parentHeight * 9 / 16,
        maxSheetHeight >= 0 ? maxSheetHeight : 1e9)

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    width: Math.min(parentWidth, maxSheetWidth >= 0 ? maxSheetWidth : 640)
    height: Math.min(holder.implicitHeight, heightLimit)
    x: Math.round((parentWidth - width) / 2)
    y: parentHeight - height * slide

    T.Overlay.modal: Rectangle {
        color: Theme.scrim
    }

    enter: Transition {
        NumberAnimation { property: "slide"; from: 0; to: 1; duration: 250; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "slide"; from: 1; to: 0; duration: 200; easing.type: Easing.InCubic }
    }

    background: Item {
        objectName: "appBottomSheet"

        Rectangle {
            anchors.fill: parent
            radius: sheet.topRadius
            color: sheet.sheetColor
        }
        // Square bottom corners.
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: Math.min(parent.height, sheet.topRadius)
            color: sheet.sheetColor
        }
    }

    contentItem: Item {
        id: holder

        implicitHeight: sheet.contentObject ? sheet.contentObject.implicitHeight : 0
        clip: true
    }

    Component.onCompleted: {
        const made = content.createObject(holder, contentProperties || {})
        if (!made)
            return
        made.width = Qt.binding(() => holder.width)
        made.height = Qt.binding(() => holder.height)
        if (made.done)
            made.done.connect(sheet.done)
        contentObject = made
    }
}
