import QtQuick
import QtQuick.Controls
import Vantorell.Router

// Shows a router's page stack: every push, pop, replace and reset of the router is
// mirrored here, so the visible pages are always the router's pages.
StackView {
    id: view

    required property Router router

    // Builds the stack afresh from the router (at start, and if the two ever disagree).
    function rebuild() {
        const items = []
        for (let row = 0; row < view.router.depth; ++row) {
            const entry = view.router.stack.get(row)
            items.push(entry.page, entry.properties)
        }
        view.clear(StackView.Immediate)
        view.push(items, StackView.Immediate)
        for (let row = 0; row < view.depth; ++row)
            view.router.adoptPage(view.get(row, StackView.ForceLoad), view.router.stack.get(row).properties)
    }

    Component.onCompleted: rebuild()

    Connections {
        target: view.router

        function onNavigated(change) {
            const top = view.router.stack.get(view.router.depth - 1)
            let made = null
            if (change === Router.Push) {
                made = view.push(top.page, top.properties)
            } else if (change === Router.Pop) {
                view.pop()
            } else if (change === Router.Replace) {
                made = view.replace(view.currentItem, top.page, top.properties)
            } else {
                made = view.replace(null, top.page, top.properties)
            }
            if (made)
                view.router.adoptPage(made, top.properties)
            if (view.depth !== view.router.depth) {
                view.rebuild()
            }
        }
    }
}
