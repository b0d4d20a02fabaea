pragma Singleton
import QtQuick

// The one light theme of every window. Colours are ARGB ("#AARRGGBB" where not opaque).
QtObject {
    // Colour scheme.
    readonly property color seed: "#39B54A"
    readonly property color primary: "#0389FB"
    readonly property color secondary: "#39B54A"
    readonly property color error: "#E54D42"
    readonly property color surface: "#FFFFFF"

    readonly property color pageBackground: "#EDEDED"
    // Hover and focus overlay of touchable things.
    readonly property color hoverOverlay: "#14000000"

    // Navigation bar.
    readonly property color navBarBackground: "#EDEDED"
    readonly property color navBarForeground: "#1A1A1A"
    readonly property color navBarBorder: "#DCDCDC"
    readonly property real navBarBorderWidth: 0.5
    readonly property real navBarTitleSize: 17
    readonly property int navBarTitleWeight: Font.Medium
    readonly property color navBarTitleColor: "#1A1A1A"

    // Dividers.
    readonly property color divider: "#EEEEEE"
    readonly property real dividerThickness: 0.5
    readonly property real dividerSpace: 0.5

    readonly property color textButton: "#0389FB"
    readonly property color progress: "#0389FB"

    // Popup menus.
    readonly property color menuBackground: "#FFFFFF"
    readonly property real menuRadius: 10
    readonly property real menuElevation: 6
    readonly property real menuItemTextSize: 16
    readonly property color menuItemText: "#333333"
    // The dark add menu of the list column: opaque, so the rows under it never show through.
    readonly property color addMenuBackground: "#4C4C4C"

    // Switches.
    readonly property color switchThumb: "#FFFFFF"
    readonly property color switchTrackOn: "#07C160"
    readonly property color switchTrackOff: "#DFDFDF"

    // Snack bars float.
    readonly property color snackBarBackground: "#CC000000"

    // The link inside a chat's system line (re-edit a recalled message).
    readonly property color systemLineLink: "#FFFFFF"

    // Secondary text: hints, paths and notes under a title.
    readonly property color dimmedText: "#999999"
    readonly property real dimmedTextSize: 14
}
