pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// The loading placeholder: two grey cards shaped like source cards.
Column {
    id: skeleton

    readonly property real unit: Rpx.unit

    topPadding: 20 * unit
    spacing: 20 * unit

    Repeater {
        model: 2

        Rectangle {
            x: 20 * skeleton.unit
            width: skeleton.width - 40 * skeleton.unit
            height: inner.implicitHeight + 48 * skeleton.unit
            radius: Theme.radiusLarge
            color: Theme.surface

            Column {
                id: inner

                x: 24 * skeleton.unit
                y: 24 * skeleton.unit
                width: parent.width - 48 * skeleton.unit
                spacing: 20 * skeleton.unit

                Row {
                    spacing: 16 * skeleton.unit

                    Rectangle {
                        width: 64 * skeleton.unit
                        height: width
                        radius: width / 2
                        color: Theme.surfacePressed
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 200 * skeleton.unit
                        height: 28 * skeleton.unit
                        radius: Theme.radiusSmall
                        color: Theme.surfacePressed
                    }
                }
                Rectangle {
                    width: parent.width
                    height: width * 9 / 16
                    radius: Theme.radiusMedium
                    color: Theme.surfacePressed
                }
                Repeater {
                    model: 2

                    Row {
                        width: inner.width
                        spacing: 20 * skeleton.unit

                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 152 * skeleton.unit
                            height: 28 * skeleton.unit
                            radius: Theme.radiusSmall
                            color: Theme.surfacePressed
                        }
                        Rectangle {
                            width: 132 * skeleton.unit
                            height: width
                            radius: Theme.radiusMedium
                            color: Theme.surfacePressed
                        }
                    }
                }
            }
        }
    }
}
