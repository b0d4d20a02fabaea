pragma ComponentBehavior: Bound

import QtQuick
import Vantorell.Ui
import Vantorell.Chat

// The composer at the bottom of a chat: the quote line, then the phone row (voice toggle,
// field, mention, emoji, send or more) or the desktop box (field over a tool row, send button
// beside it), then the open panel and the bottom inset. All decisions are the controller's;
// the field only reports its committed text and selection, never the input method's
// pre-edit text, and applies the replacements the controller asks for.
//
// The emoji and more panels are slots: give `emojiPanel` / `morePanel` an item and it is
// shown under the row while its panel is open (its room stays empty until then).
// The same goes for `holdToTalk`, shown in place of the field in voice mode.
Rectangle {
    id: input

    required property ComposerController composer
    required property real unit
    property bool desktop: DesktopFlags.features
    property Item emojiPanel: null
    property Item morePanel: null
    property Item holdToTalk: null

    readonly property real u: unit
    // What the rows read of the field.
    readonly property bool fieldFocused: field.activeFocus
    readonly property real fieldHeight: fieldBox.height
    readonly property bool emojiOpen: composer.panel === ComposerController.Emoji
    readonly property bool moreOpen: composer.panel === ComposerController.More
    // The layout built now, which keeps room for the field and the hold-to-talk button. Both
    // stay children of this item and only follow that room, so switching or tearing down a
    // layout never moves them or writes into its items. The layout stands at this item's left
    // edge under the quote line: only the quote line's height moves it.
    readonly property ComposerLayout layout: rowArea.item as ComposerLayout

    onDesktopChanged: rowArea.build()
    // Unless the desktop flag's first reading has built it already.
    Component.onCompleted: if (!rowArea.item) rowArea.build()

    objectName: "chatInputBar"
    color: Theme.surfaceSubtle
    implicitHeight: column.implicitHeight

    Rectangle {
        anchors { left: parent.left; right: parent.right; top: parent.top }
        height: 1
        color: Theme.dividerStrong
    }

    Column {
        id: column

        width: parent.width
        // The bottom inset under the open panel.
        bottomPadding: Rpx.bottomSafeHeight

        // The quote being replied to; built only while there is one.
        Repeater {
            model: input.composer.quoteText !== "" ? 1 : 0

            ComposerQuoteLine {
                objectName: "quoteLine"
                width: column.width
                composer: input.composer
                unit: input.u
            }
        }

        // Only the layout in use is built: the phone row or the desktop box, loaded by its
        // file with this composer handed over. Each keeps room for the field and the
        // hold-to-talk button and tells where it is.
        Loader {
            id: rowArea

            function build() {
                setSource(input.desktop ? "ComposerDesktopRow.qml" : "ComposerPhoneRow.qml",
                          { input: input })
            }
        }

        // The open panel.
        Item {
            id: panelPlace

            objectName: "panelPlace"
            width: parent.width
            visible: input.emojiOpen || input.moreOpen
            height: !visible ? 0 : shownPanel ? Math.max(shownPanel.implicitHeight, shownPanel.height)
                                              : (input.emojiOpen ? 400 : 260) * input.u
            // Until its feature fills the slot, an open panel keeps its room empty.
            readonly property Item shownPanel: input.emojiOpen ? input.emojiPanel
                                                : input.moreOpen ? input.morePanel : null
            children: shownPanel ? [shownPanel] : []
        }
    }

    // The hold-to-talk place, made the first time voice mode is on and kept.
    LatchedRepeater {
        shown: input.composer.voiceMode

        Item {
            id: voiceSlot

            readonly property Item shown: input.holdToTalk ? input.holdToTalk : holdPlaceholder
            visible: input.composer.voiceMode
            x: input.layout ? input.layout.voiceX : 0
            y: input.layout ? rowArea.y + input.layout.voiceY : 0
            width: input.layout ? input.layout.voiceWidth : 0
            height: input.layout ? input.layout.voiceHeight : 0
            children: [shown]
            // The hold-to-talk item fills the place it is given; it is parented first, since the
            // children list may not have taken it yet when this runs.
            function place() {
                voiceSlot.shown.parent = voiceSlot
                voiceSlot.shown.anchors.fill = voiceSlot
            }
            onShownChanged: place()
            Component.onCompleted: place()

            Rectangle {
                id: holdPlaceholder

                objectName: "holdToTalk"
                // Stands in only while the slot is empty.
                visible: input.holdToTalk === null
                radius: Theme.rpxRadiusMedium * input.u
                color: Theme.surface
                border.color: Theme.border
                Text {
                    anchors.centerIn: parent
                    text: I18n.t("chat.touchSpeak")
                    textFormat: Text.PlainText
                    color: Theme.textBody
                    font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, input.u, DesktopFlags.features)
                }
            }
        }
    }

    // The text box: one to four lines, then it scrolls.
    Rectangle {
        id: fieldBox

        readonly property real lineHeight: field.font.pixelSize * 1.4
        visible: !input.composer.voiceMode
        x: input.layout ? input.layout.fieldX : 0
        y: input.layout ? rowArea.y + input.layout.fieldY : 0
        width: input.layout ? input.layout.fieldWidth : 0
        height: input.desktop ? Math.min(Math.max(flick.contentHeight, lineHeight * 2), lineHeight * 6) + 16 * input.u
                              : Math.max(70 * input.u, Math.min(flick.contentHeight, lineHeight * 4) + 20 * input.u)
        radius: input.desktop ? 0 : Theme.rpxRadiusMedium * input.u
        color: Theme.surface

        // The margins around the text focus it too.
        TapHandler { onTapped: field.forceActiveFocus() }

        Flickable {
            id: flick

            anchors { fill: parent; leftMargin: 14 * input.u; rightMargin: 14 * input.u; topMargin: 10 * input.u; bottomMargin: 10 * input.u }
            contentWidth: width
            contentHeight: field.contentHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentHeight > height

            function ensureVisible(r) {
                if (contentY >= r.y)
                    contentY = r.y
                else if (contentY + height <= r.y + r.height)
                    contentY = r.y + r.height - height
            }

            TextEdit {
                id: field

                objectName: "composerField"
                property bool applying: false

                width: flick.width
                // The whole box takes a click, not only the lines written so far.
                height: Math.max(flick.height, contentHeight)
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                selectByMouse: true
                persistentSelection: true
                font.pixelSize: Theme.typeSize(Theme.rpxFontSizeBody, input.u, DesktopFlags.features)
                color: Theme.textBody
                inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhMultiLine
                onCursorRectangleChanged: flick.ensureVisible(cursorRectangle)

                function report() {
                    // Pre-edit text of an input method is not the user's text yet.
                    if (applying || inputMethodComposing)
                        return
                    input.composer.edit(text, selectionStart, selectionEnd)
                }
                onTextChanged: report()
                onSelectionStartChanged: report()
                onSelectionEndChanged: report()
                onInputMethodComposingChanged: report()
                onActiveFocusChanged: input.composer.fieldFocusChanged(activeFocus)
                Component.onCompleted: {
                    applying = true
                    text = input.composer.text
                    cursorPosition = text.length
                    applying = false
                    // On the desktop the opened chat is ready for typing.
                    if (input.desktop)
                        focusSoon.start()
                }

                Keys.onPressed: event => {
                    if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                        return
                    if (inputMethodComposing)
                        return
                    const mods = event.modifiers & ~Qt.KeypadModifier
                    if (mods === Qt.NoModifier) {
                        input.composer.send()
                        event.accepted = true
                    } else if (input.desktop && mods === Qt.ShiftModifier) {
                        input.composer.insertNewline()
                        event.accepted = true
                    } else if (input.desktop) {
                        event.accepted = true
                    }
                }
            }
        }
    }

    // Focus once the page stands in its window.
    Timer {
        id: focusSoon

        interval: 0
        onTriggered: field.forceActiveFocus()
    }

    Connections {
        target: input.composer

        function onTextReplaced(text: string, caret: int) {
            field.applying = true
            if (field.text !== text)
                field.text = text
            field.cursorPosition = Math.min(caret, field.length)
            field.applying = false
        }
        function onFocusRequested(focus: bool) {
            if (focus)
                field.forceActiveFocus()
            else
                field.focus = false
        }
    }
}
