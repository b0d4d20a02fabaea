import QtQuick
import QtMultimedia
import Vantorell.Ui
import Vantorell.Call

// One of the call's pictures ("local", "remote" or a shared "screen") on the frames of its
// source, never mirrored.
// Reports the frame size once per change.
Rectangle {
    id: view

    required property CallVideoSource controller
    property string stream
    property bool cover: true
    readonly property size frameSize: feed.frameSize

    signal tapped
    signal doubleTapped
    signal longPressed

    color: Theme.callVideoBackground
    clip: true

    VideoOutput {
        id: output

        objectName: "callVideoOutput_" + view.stream
        anchors.fill: parent
        fillMode: view.cover ? VideoOutput.PreserveAspectCrop : VideoOutput.PreserveAspectFit
    }

    CallVideoFeed {
        id: feed

        controller: view.controller
        stream: view.stream
        sink: output.videoSink
    }

    // Takes the press, so a picture over another one answers alone.
    MouseArea {
        anchors.fill: parent
        onClicked: view.tapped()
        onDoubleClicked: view.doubleTapped()
        onPressAndHold: view.longPressed()
    }
}
