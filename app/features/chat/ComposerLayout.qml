import QtQuick

// The root of a composer layout (the phone row or the desktop box): where it keeps room for
// the field and the hold-to-talk button, in its own coordinates. The composer owns both and
// only follows that room.
Item {
    property rect fieldPlace
    property rect voicePlace
}
