import QtQuick
import QtWebEngine

// The embedded engine's view. No file access, no channel to the page, and navigation only
// to http and https.
WebEngineView {
    id: engine

    signal progressed(int percent)
    signal failedToLoad(string message)
    signal startFailed(string message)
    signal titleReceived(string title)

    property bool loadedOnce: false

    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    settings.javascriptCanAccessClipboard: false
    settings.javascriptCanOpenWindows: false

    onLoadProgressChanged: engine.progressed(engine.loadProgress)
    onTitleChanged: engine.titleReceived(engine.title)

    onLoadingChanged: function(request) {
        if (request.status === WebEngineView.LoadSucceededStatus) {
            engine.loadedOnce = true
            engine.progressed(100)
        } else if (request.status === WebEngineView.LoadFailedStatus) {
            engine.failedToLoad(request.errorString.length > 0 ? request.errorString
                                                               : "LoadFailedStatus")
        }
    }

    onNavigationRequested: function(request) {
        const scheme = request.url.toString().split(":")[0].toLowerCase()
        if (scheme !== "http" && scheme !== "https") {
            request.action = WebEngineNavigationRequest.IgnoreRequest
        }
    }

    onRenderProcessTerminated: function(status, exitCode) {
        // A renderer that dies before any page came up means the engine cannot run here.
        if (!engine.loadedOnce) {
            engine.startFailed("render process ended (" + status + ", " + exitCode + ")")
        }
    }
}
