import QtQuick
import QtQuick.Controls
import Vantorell.Shell

// The application's one web view: loads `url` in the embedded engine, or shows the
// fallback page when the engine cannot run (not prepared, under tests, or failed to start).
// Reports load progress (0-100), load errors and page titles.
Item {
    id: host

    property string url
    property string tipText: "webview.desktopTip"
    property string openText: "webview.openInBrowser"

    readonly property bool failed: !WebViewHost.engineAvailable || host.startFailed
    property bool startFailed: false

    signal progress(int percent)
    signal error(string message)
    signal titleReceived(string title)

    function fail(message) {
        if (host.startFailed)
            return
        WebViewHost.reportStartFailure(message)
        host.startFailed = true
        host.progress(100)
    }

    Loader {
        id: engineLoader
        objectName: "engineLoader"
        anchors.fill: parent
        active: !host.failed
        asynchronous: false
        source: "EngineWebView.qml"
        onStatusChanged: {
            if (status === Loader.Error)
                host.fail("QtWebEngine")
        }
        onLoaded: host.loadCurrent()
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !host.failed && engineLoader.status !== Loader.Ready
        visible: running
    }

    Connections {
        target: engineLoader.item
        ignoreUnknownSignals: true
        function onProgressed(percent) { host.progress(percent) }
        function onFailedToLoad(message) { host.error(message) }
        function onStartFailed(message) { host.fail(message) }
        function onTitleReceived(title) { host.titleReceived(title) }
    }

    onUrlChanged: loadCurrent()

    function loadCurrent() {
        if (host.failed || !engineLoader.item || host.url.length === 0)
            return
        if (!WebViewHost.isLoadable(host.url)) {
            host.error("unsupported address")
            return
        }
        engineLoader.item.url = host.url
    }

    Loader {
        id: fallbackLoader

        objectName: "fallbackLoader"
        anchors.fill: parent
        active: host.failed
        sourceComponent: fallbackPage
    }

    Component {
        id: fallbackPage

        WebViewFallback {}
    }

    // The fallback page is fed from out here, like the engine's view: a component's own
    // scope does not reach this item's ids.
    Binding {
        target: fallbackLoader.item
        property: "address"
        value: host.url
        when: fallbackLoader.item !== null
    }
    Binding {
        target: fallbackLoader.item
        property: "tipText"
        value: host.tipText
        when: fallbackLoader.item !== null
    }
    Binding {
        target: fallbackLoader.item
        property: "openText"
        value: host.openText
        when: fallbackLoader.item !== null
    }
    Connections {
        target: fallbackLoader.item
        ignoreUnknownSignals: true
        function onProgressed(percent) { host.progress(percent) }
        function onFailed(message) { host.error(message) }
    }
}
