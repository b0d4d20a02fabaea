pragma ComponentBehavior: Bound
import QtQuick
import Vantorell.Ui

// A cover or avatar: the picture cropped to its box, or the note placeholder while it loads,
// when it fails and when there is none. `size` in layout units; 0 fills what the parent gives.
Item {
    id: cover

    property string url
    property real size: 0
    property real radius: 0
    property bool circle: false
    property bool shadow: false
    property real unit: Rpx.unit

    readonly property real side: size > 0 ? size * unit : 0
    readonly property real corner: circle ? Math.min(width, height) / 2 : radius * unit
    readonly property bool web: MediaSource.isWeb(url)
    readonly property bool loaded: picture.status === Image.Ready

    width: side > 0 ? side : implicitWidth
    height: side > 0 ? side : implicitHeight

    // Made only where it shows: most covers (circles, banners, rows) have none.
    Repeater {
        model: cover.shadow && !cover.circle ? 1 : 0

        ElevationShadow {
            anchors.fill: parent
            radius: cover.corner
            elevation: 4
            // A row of covers is many shadows: two outlines still read as soft at this size.
            steps: 2
            strength: 0.1
        }
    }

    Image {
        id: picture

        anchors.fill: parent
        visible: cover.loaded
        asynchronous: true
        cache: true
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: Math.ceil(cover.width)
        sourceSize.height: Math.ceil(cover.height)
        // Only web pictures; nothing is asked before the box has a size.
        source: !cover.web || cover.width <= 0 || cover.height <= 0 ? ""
                : cover.corner > 0
                  ? NetImage.rounded(cover.url, cover.corner / Math.max(1, Math.min(cover.width, cover.height)))
                  : NetImage.source(cover.url)
    }

    // The note placeholder while the picture loads, when it fails and when there is none;
    // after the picture so that one already decoded never makes it.
    Repeater {
        model: cover.loaded ? 0 : 1

        Rectangle {
            objectName: "tunoraCoverPlaceholder"
            anchors.fill: parent
            radius: cover.corner
            gradient: Gradient {
                orientation: Gradient.Vertical
                GradientStop { position: 0; color: Theme.musicPlaceholderLight }
                GradientStop { position: 1; color: Theme.musicPlaceholderDark }
            }

            TunoraIcon {
                anchors.centerIn: parent
                glyph: "note"
                size: 0.42 * (cover.side > 0 ? cover.side : 80 * cover.unit)
                color: Theme.textHint
            }
        }
    }
}
