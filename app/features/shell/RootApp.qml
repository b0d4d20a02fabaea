import QtQuick
import Vantorell.Router
import Vantorell.Ui

// The routed part of the main window. Every page sits inside the host layers, outermost
// first: the text-scale clamp, the desktop shell, notifications, call and group-call pushes,
// the group-call banner and mini bar, and the running call.
TextScaleClamp {
    id: app

    readonly property alias routerView: routerView

    maxFactor: 1.3

    DesktopShell {
        anchors.fill: parent

        NotificationHostLayer {
            anchors.fill: parent

            CallPushHost {
                anchors.fill: parent

                GroupCallPushHost {
                    anchors.fill: parent

                    GroupCallBannerHost {
                        anchors.fill: parent

                        GroupCallMiniBarHost {
                            anchors.fill: parent

                            CallHost {
                                anchors.fill: parent

                                RouterView {
                                    id: routerView
                                    anchors.fill: parent
                                    router: AppRouter
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
