pragma Singleton
import QtQuick

// Line icons of the composer panels, on KitIcon's 24-unit grid (KitIcon's `path`).
QtObject {
    readonly property string photo: "M3 5 L21 5 L21 19 L3 19 Z M3 16 L9 11 L13 15 L16 12 L21 16.5 M17.5 8.5 A1.5 1.5 0 1 1 14.5 8.5 A1.5 1.5 0 1 1 17.5 8.5"
    readonly property string camera: "M3 8 L7 8 L9 5 L15 5 L17 8 L21 8 L21 19 L3 19 Z M16 13 A4 4 0 1 1 8 13 A4 4 0 1 1 16 13"
    readonly property string videocam: "M3 7 L15 7 L15 17 L3 17 Z M15 10.5 L21 7.5 L21 16.5 L15 13.5"
    readonly property string phone: "M5 3.5 L9 3.5 L10.5 8 L8 9.5 Q9.5 13.5 14.5 16 L16 13.5 L20.5 15 L20.5 19 Q20.5 20.5 19 20.5 Q4 19.5 3.5 5 Q3.5 3.5 5 3.5 Z"
    readonly property string videoLibrary: "M7 3 L21 3 L21 17 L7 17 Z M3 7 L3 21 L17 21 M12 7 L12 13 L17 10 Z"
    readonly property string folder: "M3 5 L10 5 L12 7.5 L21 7.5 L21 19 L3 19 Z"
    readonly property string person: "M16 8 A4 4 0 1 1 8 8 A4 4 0 1 1 16 8 M4 21 Q4 14 12 14 Q20 14 20 21"
    readonly property string history: "M4.5 12 A7.5 7.5 0 1 0 7 6.4 M3.5 3.5 L3.5 8 L8 8 M12 8 L12 12.5 L15 14.5"
    readonly property string heart: "M12 20 Q3 13.5 3 8.5 Q3 4.5 7 4.5 Q10 4.5 12 7.5 Q14 4.5 17 4.5 Q21 4.5 21 8.5 Q21 13.5 12 20 Z"
    readonly property string plus: "M12 4 L12 20 M4 12 L20 12"
    readonly property string brokenImage: "M3 5 L21 5 L21 19 L3 19 Z M3 15 L8 10 L11 13 M14 10 L21 17 M12 5 L10 9 L13 12 L11 19"
    readonly property string arrowLeft: "M20 12 L4.5 12 M11 5 L4 12 L11 19"
    readonly property string arrowRight: "M4 12 L19.5 12 M13 5 L20 12 L13 19"
    readonly property string checkCircle: "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M7.5 12.5 L10.5 15.5 L16.5 9"
    readonly property string circle: "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12"
    readonly property string search: "M17 10.5 A6.5 6.5 0 1 1 4 10.5 A6.5 6.5 0 1 1 17 10.5 M15.5 15.5 L21 21"
    readonly property string back: "M20 12 L4.5 12 M11 5 L4 12 L11 19"

    // The kit icon's path for a more-panel entry's icon name.
    function forEntry(name) {
        switch (name) {
        case "photo": return photo
        case "camera": return camera
        case "videocam": return videocam
        case "phone": return phone
        case "video_library": return videoLibrary
        case "folder": return folder
        default: return person
        }
    }
}
