pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Vantorell.Ui

// The floating message menu: a dark card of icon cells, five to a row, above or below the
// pressed point with a triangle pointing at it. Where it stands comes from the menu's
// geometry; a tap outside the card closes it without a choice, a cell closes it with its
// action.
KitPopup {
    id: card

    // [{ value, icon, label }, ...]
    required property var entries
    // columns, rows, width, height, above, left, top, tipX (window px)
    required property var geometry
    required property real unit
    property string barrierLabel: ""

    readonly property real u: unit
    readonly property color fill: Theme.darkMenuBackground
    readonly property real tail: 16 * u

    readonly property var paths: ({
        undo: "M9 14 L4 9 L9 4 M4 9 L15 9 Q20 9 20 14 Q20 19 15 19 L11 19",
        copy: "M8 8 L20 8 L20 20 L8 20 Z M16 8 L16 4 L4 4 L4 16 L8 16",
        saveEmoji: "M12 20 L4.5 12.5 Q2 10 3.5 7 Q5.5 3.8 9 5 Q11 6 12 8 Q13 6 15 5 Q18.5 3.8 20.5 7 Q22 10 19.5 12.5 Z",
        forward: "M15 5 L21 11 L15 17 M21 11 L10 11 Q4 11 4 17 L4 19",
        quote: "M5 17 L8 17 L10 12 L10 7 L5 7 L5 12 L8 12 M14 17 L17 17 L19 12 L19 7 L14 7 L14 12 L17 12",
        report: "M8.5 3 L15.5 3 L21 8.5 L21 15.5 L15.5 21 L8.5 21 L3 15.5 L3 8.5 Z M12 7.5 L12 13 M12 16 L12 16.5",
        "delete": "M4 6.5 L20 6.5 M9 6.5 L9 4 L15 4 L15 6.5 M6 6.5 L7 20.5 L17 20.5 L18 6.5 M10 10.5 L10 17 M14 10.5 L14 17"
    })

    modal: true
    dim: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    x: geometry.left
    y: geometry.top
    width: geometry.width
    height: geometry.height + tail
    transformOrigin: geometry.above ? Item.Bottom : Item.Top

    // A clear barrier: a tap on it closes the card.
    T.Overlay.modal: Item {
        Accessible.role: Accessible.Button
        Accessible.name: card.barrierLabel
    }

    enter: Transition {
        ParallelAnimation {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 140; easing.type: Easing.OutCubic }
            NumberAnimation { property: "scale"; from: 0.86; to: 1; duration: 140; easing.type: Easing.OutCubic }
        }
    }

    contentItem: Item {
        objectName: "messageMenuCard"

        Rectangle {
            id: box

            objectName: "messageMenuBox"
            y: card.geometry.above ? 0 : card.tail
            width: parent.width
            height: card.geometry.height
            radius: 16 * card.u
            color: card.fill

            ElevationShadow { anchors.fill: parent; radius: parent.radius; z: -1 }

            // Taps between the cells land here and do nothing.
            TapHandler {}

            Repeater {
                model: Math.max(0, card.geometry.rows - 1)
                delegate: Rectangle {
                    required property int index
                    x: 24 * card.u
                    y: 12 * card.u + (index + 1) * 150 * card.u + index * 2 * card.u
                    width: box.width - 48 * card.u
                    height: 1
                    color: Theme.inverseHover
                }
            }

            Repeater {
                model: card.entries
                delegate: Item {
                    id: cell

                    required property var modelData
                    required property int index

                    objectName: "messageMenuCell"
                    x: 12 * card.u + (index % 5) * 112 * card.u
                    y: 12 * card.u + Math.floor(index / 5) * 152 * card.u
                    width: 112 * card.u
                    height: 150 * card.u

                    // Centred as if its label were one line: a label that wraps grows
                    // downwards and the icons of a row stay level.
                    Column {
                        anchors.centerIn: parent
                        anchors.verticalCenterOffset:
                            (label.height - label.height / Math.max(1, label.lineCount)) / 2
                        spacing: 12 * card.u
                        KitIcon {
                            anchors.horizontalCenter: parent.horizontalCenter
                            path: card.paths[cell.modelData.icon] || ""
                            color: Theme.textInverse
                            size: 46 * card.u
                            lineWidth: 1.8
                        }
                        Text {
                            id: label

                            readonly property real room: cell.width - 8 * card.u
                            readonly property real size: Theme.typeSize(Theme.rpxFontSizeSmall, card.u, DesktopFlags.features)
                            // (With a little slack: the measure and the layout differ by a
                            // hair, enough to elide a label that just fits.)
                            readonly property bool tooWide: natural.advanceWidth > 0.96 * room
                            readonly property bool breakable: /[ \u00ad]/.test(text)

                            anchors.horizontalCenter: parent.horizontalCenter
                            text: cell.modelData.label
                            textFormat: Text.PlainText
                            // A label too long for the cell takes a second line where it may
                            // break ("Anular envío", long words at their soft hyphens); one
                            // word without ("Supprimer") is set a little smaller instead.
                            // Labels that fit are left alone.
                            wrapMode: tooWide && breakable ? Text.WordWrap : Text.NoWrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                            horizontalAlignment: Text.AlignHCenter
                            color: Theme.textInverse
                            font.pixelSize: tooWide && !breakable
                                            ? Math.floor(size * Math.max(0.8, 0.95 * room
                                                                         / natural.advanceWidth))
                                            : size

                            // Only a label that wraps or shrinks gets the cell's width: a set
                            // width equal to the text's own can elide its last letter.
                            Binding on width {
                                when: label.tooWide
                                value: label.room
                            }

                            TextMetrics {
                                id: natural

                                font.pixelSize: label.size
                                text: label.text
                            }
                        }
                    }
                    TapHandler { onTapped: card.done(cell.modelData.value) }
                }
            }
        }

        // The triangle under the card (pointing down) or over it (pointing up).
        Canvas {
            id: pointer

            objectName: "messageMenuTail"
            y: card.geometry.above ? card.geometry.height - 1 : 0
            width: parent.width
            height: card.tail + 1
            readonly property real tipX: card.geometry.tipX
            readonly property real half: 11 * card.u
            readonly property bool down: card.geometry.above
            onTipXChanged: requestPaint()
            onHalfChanged: requestPaint()
            onDownChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                ctx.fillStyle = card.fill
                ctx.beginPath()
                if (down) {
                    ctx.moveTo(tipX - half, 0); ctx.lineTo(tipX + half, 0); ctx.lineTo(tipX, height)
                } else {
                    ctx.moveTo(tipX - half, height); ctx.lineTo(tipX + half, height); ctx.lineTo(tipX, 0)
                }
                ctx.fill()
            }
        }
    }
}
