import QtQuick
import Vantorell.Ui

// The music screens' line icons, drawn by the kit on its 24-unit grid.
KitIcon {
    id: icon

    property string glyph

    // A switch, not a table: icons come by the dozen and each would build the table anew.
    path: {
        switch (icon.glyph) {
        case "play": return "M8 5 L19 12 L8 19 Z"
        case "pause": return "M8.5 5 V19 M15.5 5 V19"
        case "next": return "M6 5 L15 12 L6 19 Z M18 5 V19"
        case "previous": return "M18 5 L9 12 L18 19 Z M6 5 V19"
        case "download": return "M12 4 V15 M7 10 L12 15 L17 10 M5 19.5 H19"
        case "downloadDone": return "M5 19.5 H19 M7 11 L10.5 14.5 L17 8"
        case "more": return "M12 5 V5.6 M12 11.7 V12.3 M12 18.4 V19"
        case "repeat": return "M4 12 V9.5 A3 3 0 0 1 7 6.5 H19 M16 3.5 L19 6.5 L16 9.5 M20 12 V14.5 A3 3 0 0 1 17 17.5 H5 M8 20.5 L5 17.5 L8 14.5"
        case "repeatOne": return "M4 12 V9.5 A3 3 0 0 1 7 6.5 H19 M16 3.5 L19 6.5 L16 9.5 M20 12 V14.5 A3 3 0 0 1 17 17.5 H5 M8 20.5 L5 17.5 L8 14.5 M11 10.5 L12.5 9.5 V14"
        case "shuffle": return "M3 7 H7.5 L16 17 H20 M3 17 H7.5 L10 14 M14 10 L16 7 H20 M17 4 L20 7 L17 10 M17 14 L20 17 L17 20"
        case "queue": return "M4 6 H17 M4 11 H17 M4 16 H11 M15 14 V20 L20 17 Z"
        case "share": return "M5 12 V19.5 H19 V12 M12 3.5 V15 M7.5 8 L12 3.5 L16.5 8"
        case "note": return "M9.5 17.5 A2.5 2.5 0 1 1 4.5 17.5 A2.5 2.5 0 1 1 9.5 17.5 M9.5 17.5 V5.5 L19.5 3.5 V15.5 M19.5 15.5 A2.5 2.5 0 1 1 14.5 15.5 A2.5 2.5 0 1 1 19.5 15.5"
        case "equalizer": return "M5 20 V12 M10 20 V5 M15 20 V9 M20 20 V14"
        case "speaker": return "M4 9.5 H8 L13 5 V19 L8 14.5 H4 Z M16.5 9 A4 4 0 0 1 16.5 15 M19 6.5 A7.5 7.5 0 0 1 19 17.5"
        case "chevronDown": return "M5 9 L12 16 L19 9"
        case "cloudOff": return "M7 18.5 H17.5 A3.5 3.5 0 0 0 18.5 11.7 A6 6 0 0 0 7.2 10 A4.3 4.3 0 0 0 7 18.5 M3 3 L21 21"
        case "playCircle": return "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M10 8.5 L15.5 12 L10 15.5 Z"
        case "pauseCircle": return "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M10 8.5 V15.5 M14 8.5 V15.5"
        case "check": return "M5 12.5 L10 17.5 L19 7"
        case "person": return "M16 8 A4 4 0 1 1 8 8 A4 4 0 1 1 16 8 M4.5 20.5 A7.5 7.5 0 0 1 19.5 20.5"
        }
        return ""
    }
}
