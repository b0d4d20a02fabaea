import QtQuick
import Vantorell.Ui

// Line icons of the sign-in pages that the kit's set lacks, on the same 24-unit grid:
// "badge", "info", "qr", "desktop", "offline", "checkCircle". Drawn by the kit's icon item, so
// the sign-in page makes no canvas (and no texture atlas) of its own.
KitIcon {
    id: glyph

    readonly property var paths: ({
        badge: "M3 5 L21 5 L21 19 L3 19 Z M11 10 A2.5 2.5 0 1 1 6 10 A2.5 2.5 0 1 1 11 10 "
               + "M4.5 16.5 Q8.5 12 12.5 16.5 M14.5 9.5 L18.5 9.5 M14.5 13 L18.5 13",
        info: "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M12 11 L12 16.5 M12 7.5 L12 7.6",
        qr: "M3.5 3.5 L10 3.5 L10 10 L3.5 10 Z M14 3.5 L20.5 3.5 L20.5 10 L14 10 Z "
            + "M3.5 14 L10 14 L10 20.5 L3.5 20.5 Z M14 14 L16.5 14 L16.5 16.5 L14 16.5 Z "
            + "M18.5 18.5 L20.5 18.5 L20.5 20.5 L18.5 20.5 Z M6.5 6.5 L7 6.5 M17 6.5 L17.5 6.5 "
            + "M6.5 17 L7 17",
        desktop: "M2.5 4 L21.5 4 L21.5 16 L2.5 16 Z M9 20.5 L15 20.5 M12 16 L12 20.5",
        offline: "M2 8.5 Q12 0 22 8.5 M5.5 12 Q12 6.5 18.5 12 M9 15.5 Q12 13 15 15.5 "
                 + "M12 19 L12 19.1 M3 3 L21 21",
        checkCircle: "M21 12 A9 9 0 1 1 3 12 A9 9 0 1 1 21 12 M7.5 12.5 L10.5 15.5 L16.5 9"
    })

    path: glyph.paths[glyph.name] ?? ""
}
