pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// The placeholder of a detail page while it loads: a header block and `rows` song rows.
Column {
    id: skeleton

    property int rows: 6
    property real unit: Rpx.unit

    spacing: 30 * unit
    topPadding: 30 * unit
    leftPadding: 30 * unit

    Row {
        spacing: 24 * skeleton.unit

        Rectangle {
            width: 220 * skeleton.unit
            height: width
            radius: 16 * skeleton.unit
            color: Theme.surfaceMuted
        }

        Column {
            spacing: 20 * skeleton.unit
            topPadding: 20 * skeleton.unit

            Rectangle { width: 300 * skeleton.unit; height: 34 * skeleton.unit; radius: 6 * skeleton.unit; color: Theme.surfaceMuted }
            Rectangle { width: 180 * skeleton.unit; height: 26 * skeleton.unit; radius: 6 * skeleton.unit; color: Theme.surfaceMuted }
        }
    }

    Repeater {
        model: skeleton.rows

        Row {
            spacing: 20 * skeleton.unit

            Rectangle { width: 80 * skeleton.unit; height: width; radius: 8 * skeleton.unit; color: Theme.surfaceMuted }

            Column {
                spacing: 14 * skeleton.unit
                topPadding: 10 * skeleton.unit

                Rectangle { width: 380 * skeleton.unit; height: 26 * skeleton.unit; radius: 6 * skeleton.unit; color: Theme.surfaceMuted }
                Rectangle { width: 220 * skeleton.unit; height: 22 * skeleton.unit; radius: 6 * skeleton.unit; color: Theme.surfaceMuted }
            }
        }
    }
}
