// The QML modules of the app library, imported once per test bundle (a test source importing
// them itself would clash with the next one in its unity batch).
#include "qml_plugin_imports.inc"
