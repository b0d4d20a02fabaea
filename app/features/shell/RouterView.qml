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
    }

    Component.onCompleted: rebuild()

    Connections {
        target: view.router

        function onNavigated(change) {
            const top = view.router.stack.get(view.router.depth - 1)
            if (change === Router.Push) {
                view.push(top.page, top.properties)
            } else if (change === Router.Pop) {
                view.pop()
            } else if (change === Router.Replace) {
                view.replace(view.currentItem, top.page, top.properties)
            } else {
                view.replace(null, top.page, top.properties)
            }
            if (view.depth !== view.router.depth) {
                view.rebuild()
            }
        }
    }
}
