import QtQuick
import Vantorell.Ui

// The frame of the sign-in pages: the backdrop, a scrollable column with a top row (an
// optional back button and the language chip) followed by the page's children, and the
// footer 40 units above the bottom edge, never over the page.
Rectangle {
    id: scaffold

    property string siteName
    // A JavaScript function; without one there is no back button.
    property var backAction: null
    default property alias children_: body.data

    readonly property real unit: Rpx.unit
    readonly property real keyboardHeight: scaffold.keyboardHeightOf(Qt.inputMethod)

    // The height the on-screen keyboard covers; none while it is hidden.
    function keyboardHeightOf(inputMethod) {
        return inputMethod.visible ? inputMethod.keyboardRectangle.height : 0
    }

    color: Theme.surface

    AuthBackdrop {
        anchors.fill: parent
    }

    Flickable {
        id: scroll

        anchors.fill: parent
        contentWidth: width
        contentHeight: page.implicitHeight + 110 * scaffold.unit + scaffold.keyboardHeight
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: page

            width: scroll.width

            Item {
                width: parent.width
                height: 72 * scaffold.unit + 48 * scaffold.unit

                AuthRoundIconButton {
                    objectName: "authBack"
                    x: 30 * scaffold.unit
                    anchors.verticalCenter: parent.verticalCenter
                    visible: typeof scaffold.backAction === "function"
                    onClicked: {
                        const action = scaffold.backAction
                        action()
                    }
                }

                AuthLanguageChip {
                    x: parent.width - width - 30 * scaffold.unit
                    anchors.verticalCenter: parent.verticalCenter
                }
            }

            Column {
                id: body

                objectName: "authBody"
                width: parent.width
            }
        }

        // 40 units above the bottom edge while the page fits; under the page, scrolling with
        // it, when a longer text makes the page taller than the window.
        AuthFooter {
            objectName: "authFooter"
            width: scroll.width
            y: Math.max(scroll.height, page.implicitHeight + 110 * scaffold.unit) - height
               - 40 * scaffold.unit
            siteName: scaffold.siteName
        }
    }
}
