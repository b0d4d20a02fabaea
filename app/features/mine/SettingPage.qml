pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Mine

// The settings page: on a wide desktop pane a header with a category column beside the
// selected section's rows; otherwise one list of grouped rows with the centred switch-account
// and sign-out rows at the end.
Rectangle {
    id: page

    required property SettingController controller

    readonly property real u: Rpx.unit
    // The category column only where the rows beside it keep their whole names: the desktop
    // pane of a minimum-width window gets the one list.
    readonly property bool wide: DesktopLayout.wide && width >= 480
    readonly property var sectionKeys: ["user.account", "user.general", "user.features", "user.helpAndAbout"]

    objectName: "settingPage"
    color: wide ? Theme.surface : Theme.pageBackground

    onWideChanged: body.build()
    Component.onCompleted: body.build()

    // One layout at a time, loaded by its file with the page handed over: the old one goes
    // before the new one is made.
    Loader {
        id: body

        anchors.fill: parent

        function build() {
            setSource(page.wide ? "SettingWideBody.qml" : "SettingNarrowBody.qml", { page: page })
        }
    }
}
