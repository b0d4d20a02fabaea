import QtQuick
import QtQuick.Templates as T
import Vantorell.Router

// Shows a router's page stack: every push, pop, replace and reset of the router is
// mirrored here, so the visible pages are always the router's pages. Each page is given
// its args and the controller and models its route builds in C++; the page owns them.
T.StackView {
    id: view

    required property Router router

    // The Basic style's slides, written out: the stack view then needs no controls style, and
    // the first screen loads neither its plugin nor its types.
    popEnter: Transition {
        XAnimator { from: (view.mirrored ? -1 : 1) * -view.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
    }

    popExit: Transition {
        XAnimator { from: 0; to: (view.mirrored ? -1 : 1) * view.width; duration: 400; easing.type: Easing.OutCubic }
    }

    pushEnter: Transition {
        XAnimator { from: (view.mirrored ? -1 : 1) * view.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
    }

    pushExit: Transition {
        XAnimator { from: 0; to: (view.mirrored ? -1 : 1) * -view.width; duration: 400; easing.type: Easing.OutCubic }
    }

    replaceEnter: Transition {
        XAnimator { from: (view.mirrored ? -1 : 1) * view.width; to: 0; duration: 400; easing.type: Easing.OutCubic }
    }

    replaceExit: Transition {
        XAnimator { from: 0; to: (view.mirrored ? -1 : 1) * -view.width; duration: 400; easing.type: Easing.OutCubic }
    }

    // The page at `row` of the router's stack, ready for the view: [url, properties].
    function prepared(row) {
        return view.router.preparePage(row)
    }

    // Hands the built objects to the page just made from them.
    function adopt(item, properties) {
        view.router.adoptPage(item, properties)
    }

    // Builds the stack afresh from the router (at start, and if the two ever disagree).
    function rebuild() {
        view.clear(T.StackView.Immediate)
        for (let row = 0; row < view.router.depth; ++row) {
            const [page, properties] = view.prepared(row)
            view.adopt(view.push(page, properties, T.StackView.Immediate), properties)
        }
    }

    Component.onCompleted: rebuild()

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
                view.adopt(view.push(page, properties), properties)
            } else if (change === Router.Replace) {
                view.adopt(view.replace(view.currentItem, page, properties), properties)
            } else {
                view.adopt(view.replace(null, page, properties), properties)
            }
            if (view.depth !== view.router.depth) {
                view.rebuild()
            }
        }
    }
}
