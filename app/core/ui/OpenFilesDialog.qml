import QtQuick
import QtQuick.Dialogs

// The dialog of Dialogs.showOpenFiles: the toolkit's own file dialog, used where the desktop
// has no file-chooser portal. Answers the chosen files, or an empty list when cancelled.
Item {
    id: host

    property string nameFilter: ""

    signal finished(var result)

    function open() {
        dialog.open();
    }

    FileDialog {
        id: dialog

        fileMode: FileDialog.OpenFiles
        nameFilters: host.nameFilter.length > 0 ? [host.nameFilter] : []
        onAccepted: host.finished(dialog.selectedFiles)
        onRejected: host.finished([])
    }
}
