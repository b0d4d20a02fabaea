#pragma once

#include <QStringList>

#include <future>

namespace vt::platform {

// Hands Qt the files of the fonts the interface draws with (the default family regular and bold,
// its Chinese fallback and the emoji font, as the system's font configuration picks them) from
// one read-only mapping each, kept for the program's life. Qt opens a font once per thread, and
// a face opened by file name is mapped again by each thread that draws with it: the GUI thread
// lays text out, the scene graph's thread renders its glyphs, and the pages count twice. Faces
// opened from memory read the one mapping. The same families and styles match as before; only
// where their bytes come from changes. Call once, after the application object, and wait for
// the answer before any text is shown: the work runs on a thread of its own, so that the GUI
// thread makes the window meanwhile. Answers the files now shared; on systems whose fonts are
// not opened per thread it does nothing.
std::future<QStringList> shareFontFilesAside();

} // namespace vt::platform
