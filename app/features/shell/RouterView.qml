import QtQuick
import Vantorell.Router

// Shows a router's page stack: every push, pop, replace and reset of the router is
// mirrored here, so the visible pages are always the router's pages. Each page is given
// its args and the controller and models its route builds in C++; the page owns them.
// A plain stack of items with the Basic style's slides rather than the controls' stack view:
// the first screen then loads neither the controls' templates library nor their types.
FocusScope {
    id: view

    required property Router router
    // The pages this view made, bottom first; each fills the view.
    property var pages: []
    readonly property int depth: pages.length
    readonly property Item currentItem: pages.length > 0 ? pages[pages.length - 1] : null
    // A slide is under way.
    readonly property bool busy: slide.running
    readonly property bool mirrored: LayoutMirroring.enabled

    // What the running slide leaves behind when it ends: the page going away, and whether it
    // is destroyed (popped or replaced) or only hidden (pushed over).
    property Item leaving: null
    property bool leavingDropped: false

    // The page at `row` of the router's stack, ready for the view: [url, properties].
    function prepared(row) {
        return view.router.preparePage(row)
    }

    // Hands the built objects to the page just made from them (none: they go).
    function adopt(item, properties) {
        view.router.adoptPage(item, properties)
    }

    // Makes a page from its file, sized to the view before its bindings run.
    function make(page, properties) {
        if (page === undefined || page === null)
            return null
        const component = Qt.createComponent(page)
        if (component.status !== Component.Ready) {
            console.warn("RouterView:", component.errorString())
            return null
        }
        const initial = Object.assign({ width: view.width, height: view.height, visible: false },
                                      properties || {})
        const item = component.createObject(view, initial)
        if (!item) {
            console.warn("RouterView: cannot create", page)
            return null
        }
        item.width = Qt.binding(() => view.width)
        item.height = Qt.binding(() => view.height)
        return item
    }

    // Ends a running slide at once: every page where it ends.
    function settle() {
        if (slide.running)
            slide.stop()
        const top = view.currentItem
        if (top)
            top.x = 0
        const gone = view.leaving
        view.leaving = null
        if (gone && gone !== top) {
            if (view.leavingDropped) {
                gone.destroy()
            } else {
                gone.visible = false
                gone.x = 0
            }
        }
    }

    function show(item) {
        item.visible = true
        item.focus = true
    }

    // Slides `entering` in and `exiting` out; no slide when either is missing or when the
    // change is immediate. The animators move only what is drawn: both pages keep x = 0 while
    // they slide, so a place read from a page mid-slide is where a press lands once it ends.
    function run(entering, exiting, dropExiting, forward, immediate) {
        view.leaving = exiting
        view.leavingDropped = dropExiting
        if (entering)
            view.show(entering)
        if (immediate || !entering || !exiting || view.width <= 0) {
            view.settle()
            return
        }
        const sign = (view.mirrored ? -1 : 1) * (forward ? 1 : -1)
        enterSlide.target = entering
        enterSlide.from = sign * view.width
        enterSlide.to = 0
        exitSlide.target = exiting
        exitSlide.from = 0
        exitSlide.to = -sign * view.width
        slide.start()
    }

    function push(page, properties, immediate) {
        view.settle()
        const item = view.make(page, properties)
        if (!item)
            return null
        const below = view.currentItem
        view.pages = view.pages.concat([item])
        view.run(item, below, false, true, immediate)
        return item
    }

    // Replaces the top page, or every page when `all`.
    function replace(all, page, properties) {
        view.settle()
        const item = view.make(page, properties)
        const old = view.pages
        const top = view.currentItem
        const kept = all || old.length === 0 ? [] : old.slice(0, old.length - 1)
        view.pages = item ? kept.concat([item]) : kept
        for (const gone of old) {
            if (gone !== top && !kept.includes(gone))
                gone.destroy()
        }
        view.run(item, top, true, true, false)
        return item
    }

    function pop() {
        view.settle()
        if (view.pages.length < 2)
            return
        const top = view.currentItem
        view.pages = view.pages.slice(0, view.pages.length - 1)
        view.run(view.currentItem, top, true, false, false)
    }

    function clear() {
        view.settle()
        const old = view.pages
        view.pages = []
        for (const gone of old)
            gone.destroy()
    }

    // Builds the stack afresh from the router (at start, and if the two ever disagree).
    function rebuild() {
        view.clear()
        for (let row = 0; row < view.router.depth; ++row) {
            const [page, properties] = view.prepared(row)
            view.adopt(view.push(page, properties, true), properties)
        }
    }

    Component.onCompleted: rebuild()

    ParallelAnimation {
        id: slide

        XAnimator {
            id: enterSlide
            duration: 400
            easing.type: Easing.OutCubic
        }

        XAnimator {
            id: exitSlide
            duration: 400
            easing.type: Easing.OutCubic
        }

        onFinished: view.settle()
    }

    // Pages take no touches while they slide.
    MouseArea {
        anchors.fill: parent
        z: 1
        enabled: view.busy
        acceptedButtons: Qt.AllButtons
    }

    Connections {
        target: view.router

        function onNavigated(change) {
            if (change === Router.Pop) {
                view.pop()
                if (view.depth !== view.router.depth) {
                    view.rebuild()
                }
                return
            }
            const [page, properties] = view.prepared(view.router.depth - 1)
            if (change === Router.Push) {
                view.adopt(view.push(page, properties, false), properties)
            } else {
                view.adopt(view.replace(change !== Router.Replace, page, properties), properties)
            }
            if (view.depth !== view.router.depth) {
                view.rebuild()
            }
        }
    }
}
