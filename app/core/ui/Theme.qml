pragma Singleton
import QtQuick

// The one light theme of every window: every colour, and the shared type scale, a screen
// uses. Screens name a role here and never write a colour themselves (scripts/check-theme).
// Colours are ARGB ("#AARRGGBB" where not opaque).
QtObject {
    // Colour scheme.
    readonly property color seed: "#39B54A"
    readonly property color primary: "#0389FB"
    // The splash ring keeps its own, deeper blue.
    readonly property color splashRing: "#0081FF"
    readonly property color secondary: "#39B54A"
    readonly property color error: "#E54D42"
    readonly property color surface: "#FFFFFF"

    // Text and line icons, darkest first.
    readonly property color text: "#1A1A1A"
    readonly property color textBody: "#333333"
    readonly property color textStrong: "#555555"
    readonly property color textMuted: "#666666"
    readonly property color textQuote: "#777777"
    readonly property color textTertiary: "#888888"
    readonly property color textSecondary: "#999999"
    readonly property color textPlaceholder: "#AAAAAA"
    readonly property color textHint: "#B2B2B2"
    // Text and icons on a coloured or dark fill.
    readonly property color textInverse: "#FFFFFF"
    readonly property color textInverseStrong: "#E6FFFFFF"
    readonly property color textInverseSecondary: "#CCFFFFFF"
    // Hand-drawn navigation glyphs of the chat screens.
    readonly property color icon: "#444444"
    // Rail and tab bar icons that are not selected.
    readonly property color navIcon: "#575B66"

    // Surfaces, lightest first.
    readonly property color surfaceSubtle: "#F7F7F7"
    readonly property color surfaceMuted: "#F5F5F5"
    readonly property color surfacePressed: "#F2F2F2"
    readonly property color pageBackground: "#EDEDED"
    // Grey and blue-grey cards inside a message (link, location, contact card).
    readonly property color cardFill: "#EEF2F6"
    readonly property color mediaBackground: "#000000"

    // Lines: dividers between rows, stronger dividers and outlines, control borders.
    readonly property color divider: "#EEEEEE"
    readonly property real dividerThickness: 0.5
    readonly property real dividerSpace: 0.5
    readonly property color dividerStrong: "#E5E5E5"
    readonly property color border: "#DCDCDC"
    readonly property color controlBorder: "#C8C8C8"

    // Accent: links, focus, selected marks.
    readonly property color primaryPressed: "#0277DB"
    readonly property color primaryDisabled: "#A0CFFF"
    readonly property color primaryHover: "#140389FB"
    readonly property color primarySelection: "#660389FB"
    readonly property color accentText: "#2782D7"
    readonly property color accentBright: "#1E6FFF"
    readonly property color link: "#576B95"
    readonly property color linkOnDark: "#7FB2FF"

    // Confirming green (send, switches, the sign-in screens).
    readonly property color positive: "#07C160"
    readonly property color positivePressed: "#06AD56"
    // The far end of the sign-in brand panel's gradient.
    readonly property color positiveDeep: "#10B060"
    readonly property color positiveHover: "#1407C160"
    readonly property color positivePressedOverlay: "#1F07C160"
    readonly property color positiveSelection: "#6607C160"
    readonly property color positiveTint: "#E3F6EA"
    readonly property color positiveTintLight: "#F0FAF4"
    readonly property color positiveTintStrong: "#D7F0DB"
    readonly property color secondaryBusy: "#8FD39A"

    // Danger, warning and attention.
    readonly property color danger: "#FA5151"
    readonly property color dangerHover: "#E04848"
    readonly property color dangerSoft: "#F56C6C"
    readonly property color dangerTint: "#FDE2E2"
    readonly property color warning: "#F37B1D"
    readonly property color attention: "#FF9700"

    // Message bubbles.
    readonly property color bubbleMine: "#95EC69"
    readonly property color bubbleTheirs: "#FFFFFF"

    // The sign-in screens' blue-grey text, darkest first.
    readonly property color authText: "#4A4F57"
    readonly property color authTextBody: "#5F6470"
    readonly property color authTextSecondary: "#8A8F99"
    readonly property color authIcon: "#A3A8B0"
    readonly property color authTextHint: "#B0B5BD"

    // Overlays: hover and press shades over light surfaces, scrims behind dialogs.
    readonly property color hoverOverlay: "#14000000"
    readonly property color hoverOverlaySoft: "#0F000000"
    readonly property color hoverOverlayFaint: "#08000000"
    readonly property color pressedOverlay: "#1F000000"
    readonly property color scrim: "#8A000000"
    readonly property color scrimLight: "#38000000"
    readonly property color mediaScrim: "#4D000000"
    // The bottom of the shade under a title written over a picture.
    readonly property color pictureShade: "#A6000000"
    readonly property color scrimStrong: "#B3000000"
    readonly property color shadow: "#000000"
    // Shades over dark surfaces.
    readonly property color inverseHover: "#33FFFFFF"
    readonly property color inverseMuted: "#4DFFFFFF"
    readonly property color inverseSoft: "#66FFFFFF"
    // Dark floating surfaces: toasts, the dark menus, the recording bubble.
    readonly property color toastBackground: "#E6333333"
    readonly property color darkMenuBackground: "#4C4C4C"
    readonly property color darkSurface: "#D9202124"

    // Type scale of the desktop screens, in pixels.
    readonly property real fontSizeCaption: 12
    readonly property real fontSizeFootnote: 13
    readonly property real fontSizeBody: 14
    readonly property real fontSizeSubhead: 15
    readonly property real fontSizeLarge: 16
    readonly property real fontSizeTitle: 17
    // A person's or a page's name at the head of a card.
    readonly property real fontSizeHeadline: 20
    // Type scale of the phone-sized layouts, in design units of the 750-wide layout: a screen
    // multiplies them by its unit (Rpx.unit or the page's own).
    readonly property real rpxFontSizeTiny: 20
    readonly property real rpxFontSizeCaption: 22
    readonly property real rpxFontSizeSmall: 24
    readonly property real rpxFontSizeFootnote: 26
    readonly property real rpxFontSizeBody: 28
    readonly property real rpxFontSizeSubhead: 30
    // List titles and menu entries; the text of dialogs.
    readonly property real rpxFontSizeItem: 31
    readonly property real rpxFontSizeLarge: 32
    readonly property real rpxFontSizeDialog: 33
    readonly property real rpxFontSizeTitle: 34
    readonly property real rpxFontSizeHeadline: 36
    readonly property real rpxFontSizeDisplay: 40

    // The desktop scale's size for a size of the phone scale (design units), step for step,
    // so every screen that has both forms maps them alike.
    function desktopFontSize(rpx: real): real {
        if (rpx <= rpxFontSizeCaption)
            return fontSizeCaption
        if (rpx <= rpxFontSizeFootnote)
            return fontSizeFootnote
        if (rpx <= rpxFontSizeBody)
            return fontSizeBody
        if (rpx <= rpxFontSizeSubhead)
            return fontSizeSubhead
        if (rpx <= rpxFontSizeDialog)
            return fontSizeLarge
        if (rpx <= rpxFontSizeTitle)
            return fontSizeTitle
        return fontSizeHeadline
    }
    // A text size given in design units as a screen shows it: on the desktop the desktop
    // scale's, on a phone-sized layout the design units times the screen's unit.
    function typeSize(rpx: real, unit: real, desktop: bool): real {
        return desktop ? desktopFontSize(rpx) : rpx * unit
    }

    // Corner radii in pixels, and in design units for the phone-sized layouts.
    readonly property real radiusTiny: 2
    readonly property real radiusSmall: 4
    readonly property real radiusMedium: 6
    readonly property real radiusLarge: 8
    readonly property real radiusXLarge: 12
    readonly property real rpxRadiusSmall: 8
    readonly property real rpxRadiusMedium: 10
    readonly property real rpxRadiusLarge: 12
    readonly property real rpxRadiusXLarge: 20

    // Navigation bar.
    readonly property color navBarBackground: pageBackground
    readonly property color navBarForeground: text
    readonly property color navBarBorder: border
    readonly property real navBarBorderWidth: 0.5
    readonly property real navBarTitleSize: fontSizeTitle
    readonly property int navBarTitleWeight: Font.Medium
    readonly property color navBarTitleColor: text

    readonly property color textButton: primary
    readonly property color progress: primary

    // Popup menus.
    readonly property color menuBackground: surface
    readonly property real menuRadius: 10
    readonly property real menuElevation: 6
    readonly property real menuItemTextSize: fontSizeLarge
    readonly property color menuItemText: textBody
    // The dark add menu of the list column: opaque, so the rows under it never show through.
    readonly property color addMenuBackground: darkMenuBackground

    // Tooltips: one dark rounded tip without a border, in the caption size.
    readonly property color tooltipBackground: "#F0303236"
    readonly property color tooltipText: textInverse
    readonly property real tooltipTextSize: fontSizeCaption
    readonly property real tooltipRadius: radiusSmall
    // Space between a tip and its control.
    readonly property real tooltipGap: 6

    // Switches.
    readonly property color switchThumb: surface
    readonly property color switchTrackOn: positive
    readonly property color switchTrackOff: "#DFDFDF"

    // Snack bars float.
    readonly property color snackBarBackground: "#CC000000"

    // The link inside a chat's system line (re-edit a recalled message).
    readonly property color systemLineLink: textInverse

    // Secondary text: hints, paths and notes under a title.
    readonly property color dimmedText: textSecondary
    readonly property real dimmedTextSize: fontSizeBody

    // The call screens: a dark stage, round buttons whose fill tells a switch's state.
    readonly property color callBackground: "#1B1D23"
    readonly property color callBackgroundDeep: "#0B0C10"
    readonly property color callVideoBackground: mediaBackground
    readonly property color callScrim: "#8C000000"
    readonly property color callHangup: error
    readonly property color callAnswer: secondary
    readonly property color callSwitchOn: surface
    readonly property color callSwitchOnIcon: "#15171C"
    readonly property color callSwitchOff: "#2BFFFFFF"
    readonly property color callIcon: textInverse
    readonly property color callText: textInverse
    readonly property color callTextDim: "#B3FFFFFF"
    readonly property color callSharing: secondary
    readonly property color callThumbBackground: "#E8EAEE"
    // The frame of the own small picture: a light line with a dark edge outside it, seen on
    // a dark stage and over a light picture alike.
    readonly property color callPreviewFrame: "#E6FFFFFF"
    readonly property color callPreviewFrameEdge: "#66000000"
    readonly property real callPreviewFrameWidth: 2
    readonly property real callNameSize: 20
    readonly property real callNameSizeVoice: 22
    readonly property real callDurationSize: 18
    readonly property real callLabelSize: fontSizeCaption
    readonly property real rpxCallDurationSize: 44
    // The diagnostics sheet's verdict colours and its pill buttons.
    readonly property color callDiagConnected: secondary
    readonly property color callDiagRelayed: "#F37B1D"
    readonly property color callDiagNeutral: textMuted
    readonly property color callDiagButton: primary
    readonly property color callDiagButtonDisabled: divider
    readonly property color callDiagPanel: surfaceMuted
    // The group call's speaker view: the speaker's name on the desktop.
    readonly property real groupCallSpeakerNameSize: 19
    // The music screens: the accent, the cover placeholder's gradient, the player's backdrop
    // without a cover and its dimmed lyric lines.
    readonly property color musicAccent: positive
    readonly property color musicPlaceholderLight: "#F4F4F4"
    readonly property color musicPlaceholderDark: "#DCDCDC"
    readonly property color musicBackdropTop: "#1E4D3A"
    readonly property color musicBackdropBottom: "#0A1F17"
    readonly property color musicLyricDim: "#B3FFFFFF"
    readonly property color musicVeil: "#99000000"
}
