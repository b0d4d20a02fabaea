import QtQuick
import Vantorell.Home

// Shows what fills one slot of the home shell or the desktop frame: the page another feature
// registered (with its controller), else the slot's placeholder. Built once; the page keeps
// its state while the slot stays.
Loader {
    id: slotPage

    required property HomeController controller
    required property string slot
    property var args: ({})

    // Later changes of the arguments (the selection beside a list) reach the page.
    onArgsChanged: {
        if (!item)
            return
        for (const key in args) {
            if (key in item)
                item[key] = args[key]
        }
    }

    Component.onCompleted: {
        const made = controller.page(slot, args, slotPage)
        setSource(made.url, made.properties)
    }
}
