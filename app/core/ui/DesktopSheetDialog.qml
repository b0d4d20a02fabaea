import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantorell.Ui

// Dialogs.showAppSheet on a wide desktop window: a centred sheet window over a light
// barrier. The content is made from `content` with `contentProperties`; its `done(result)`
// closes the sheet.
KitPopup {
    id: sheet

    required property Component content
    property var contentProperties: ({})
    property Item contentObject: null
    property color sheetColor: Theme.surface

    modal: true
    dim: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: parent ? Math.round((parent.width - width) / 2) : 0
    y: parent ? Math.round((parent.height - height) / 2) : 0

    T.Overlay.modal: Rectangle {
        color: Theme.scrimLight
    }

    enter: Transition {
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 150; easing.type: Easing.OutCubic }
    }
    exit: Transition {
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 150; easing.type: Easing.InCubic }
    }

    contentItem: DesktopSheetWindow {
        id: window

        windowHeight: sheet.parent ? sheet.parent.height : 0
        color: sheet.sheetColor
        contentImplicitHeight: sheet.contentObject ? sheet.contentObject.implicitHeight : 0
    }

    Component.onCompleted: {
        const made = content.createObject(window.frame, contentProperties || {})
        if (!made)
            return
        made.width = Qt.binding(() => window.width)
        made.height = Qt.binding(() => window.frame.height)
        if (made.done)
            made.done.connect(sheet.done)
        contentObject = made
    }
}
