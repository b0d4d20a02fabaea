pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Shapes
import Vantorell.Ui
import Vantorell.Login

// The wide desktop layout of the sign-in page: the brand panel on the left and, on the
// right, the QR sign-in panel first or the page's sign-in card. Everything sized in layout
// units is laid out as in a 500-wide window, whatever the real width.
DesktopFrameScope {
    id: view

    property string siteName
    property string intro
    // The page's sign-in form, shown as its card, and whether its registration entry is.
    property LoginController form: null
    property bool registrationOffered: false
    // A JavaScript function (add-account mode); without one there is no back button.
    property var backAction: null

    required property DesktopLoginController controller

    function buildForm() {
        const shown = !view.controller.showQr && view.form !== null
        if (!shown)
            cardLoader.source = ""
        else if (!cardLoader.item)
            cardLoader.setSource("LoginCard.qml", { controller: view.form })
        if (!shown || !view.registrationOffered)
            registrationLoader.source = ""
        else if (!registrationLoader.item)
            registrationLoader.setSource("LoginRegisterEntry.qml", { controller: view.form })
    }
    onFormChanged: buildForm()
    onRegistrationOfferedChanged: buildForm()
    Component.onCompleted: buildForm()

    Connections {
        target: view.controller

        function onShowQrChanged() {
            view.buildForm()
        }
    }

    // The QR session runs while this view is on screen.
    Binding {
        target: view.controller
        property: "shown"
        value: true
    }

    Connections {
        target: view.controller

        function onPasswordLoginRefused() {
            Dialogs.showZavixAlert(view, I18n.t("user.passloginUnsupported"))
        }
    }

    function showLoginWays() {
        if (view.controller.checking)
            return
        const items = [{ value: "password", label: I18n.t("user.passlogin") }]
        Dialogs.showAppMenu(view, Dialogs.appMenuPosition(view, waysLink, 2), items)
            .then(function(value) {
                if (value === "password" && view.controller)
                    view.controller.openPasswordLogin()
            })
    }

    // The layout scope: 500 wide at the view's top left; its content spans the whole view.
    Item {
        id: scope

        width: 500
        height: view.height
        Rpx.scope: true

        Shape {
            id: brand

            objectName: "desktopBrandPanel"
            width: Math.round(view.width / 2)
            height: view.height

            ShapePath {
                strokeWidth: -1
                fillGradient: LinearGradient {
                    x1: 0
                    y1: 0
                    x2: brand.width
                    y2: brand.height
                    GradientStop { position: 0; color: Theme.positive }
                    GradientStop { position: 1; color: Theme.positiveDeep }
                }
                startX: 0; startY: 0
                PathLine { x: brand.width; y: 0 }
                PathLine { x: brand.width; y: brand.height }
                PathLine { x: 0; y: brand.height }
                PathLine { x: 0; y: 0 }
            }

            Column {
                x: Math.max(48, Math.round(brand.width * 0.14))
                width: brand.width - 2 * x
                anchors.verticalCenter: parent.verticalCenter
                spacing: 0

                RoundedImage {
                    width: 84
                    height: 84
                    radius: 18
                    // Enough pixels for 84 at any usual scale, a third of the 512 to decode.
                    source: "qrc:/assets/images/logo-288.png"
                }

                Item { width: 1; height: 24 }

                Text {
                    width: parent.width
                    text: view.siteName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textInverse
                    font.pixelSize: 32
                    font.weight: Font.DemiBold
                }

                Item { width: 1; height: 10 }

                Text {
                    width: parent.width
                    text: view.intro
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textInverseSecondary
                    font.pixelSize: Theme.fontSizeSubhead
                }

                Item { width: 1; height: 28 }

                // The hint wraps inside the column: long translations must not run past the
                // panel's edge.
                Item {
                    width: parent.width
                    height: Math.max(qrGlyph.height, scanHint.height)

                    LoginGlyph {
                        id: qrGlyph

                        y: Math.round((scanHint.lineHeightPx - height) / 2)
                        name: "qr"
                        size: 18
                        lineWidth: 1.8
                        color: Theme.textInverse
                    }

                    Text {
                        id: scanHint

                        readonly property real lineHeightPx: font.pixelSize * 1.4

                        objectName: "desktopScanHint"
                        x: qrGlyph.width + 8
                        width: parent.width - x
                        text: I18n.t("desktop.scanLoginHint")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.textInverseStrong
                        font.pixelSize: Theme.fontSizeBody
                    }
                }
            }
        }

        Rectangle {
            id: side

            x: brand.width
            width: view.width - brand.width
            height: view.height
            color: Theme.surfaceMuted

            Flickable {
                id: scroll

                anchors.fill: parent
                contentWidth: width
                contentHeight: Math.max(height, panel.height + 64)
                boundsBehavior: Flickable.StopAtBounds
                clip: true

                Item {
                    id: panel

                    objectName: "desktopPanel"
                    x: Math.round((scroll.width - width) / 2)
                    y: Math.max(32, Math.round((scroll.height - height) / 2))
                    // Wide enough for the longest translations of the form's one-line texts.
                    width: Math.min(520, scroll.width - 48)
                    height: view.controller.showQr ? qrPanel.height : formPanel.height

                    QrPanel {
                        id: qrPanel

                        visible: view.controller.showQr
                        width: parent.width
                        controller: view.controller
                        onWaysClicked: view.showLoginWays()
                    }

                    Column {
                        id: formPanel

                        objectName: "desktopFormPanel"
                        visible: !view.controller.showQr
                        width: parent.width
                        spacing: 16

                        // Built while the form shows, each loaded by its file with the form
                        // handed over.
                        Loader {
                            id: cardLoader

                            width: parent.width
                        }

                        Loader {
                            id: registrationLoader

                            width: parent.width
                        }

                        AuthTextLink {
                            objectName: "desktopScanLink"
                            anchors.horizontalCenter: parent.horizontalCenter
                            label: I18n.t("desktop.scanLogin")
                            onClicked: view.controller.showQrPanel()
                        }
                    }
                }
            }
        }

        // Above both halves: back at the top left, the language chip at the top right and
        // the footer at the bottom right.
        MouseArea {
            objectName: "desktopBack"
            visible: typeof view.backAction === "function"
            x: 20
            y: 16
            width: backRow.implicitWidth + 20
            height: 36
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                const action = view.backAction
                action()
            }

            Row {
                id: backRow

                anchors.centerIn: parent
                spacing: 6

                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "back"
                    size: 18
                    color: Theme.textInverse
                }

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: I18n.t("common.back")
                    textFormat: Text.PlainText
                    color: Theme.textInverse
                    font.pixelSize: Theme.fontSizeSubhead
                }
            }
        }

        AuthLanguageChip {
            x: view.width - width - 24
            y: 20
        }

        AuthFooter {
            x: side.x
            width: side.width - 24
            y: view.height - height - 16
            horizontalAlignment: Text.AlignRight
            siteName: view.siteName
        }
    }

    // The ways link lives in the QR panel; the menu opens under it.
    readonly property Item waysLink: qrPanel.waysLinkItem
}
