#pragma once

// Settings the Qt Quick and QML engines read from the environment once, when the first
// window or engine is made; each fills in only what the environment leaves unset, so a value
// someone chose for a driver or a screen of their own is kept. Run before the first engine.

namespace vt {

// Caps the scene graph's atlas of small pictures (avatars, icons) at kAtlasWidth x
// kAtlasHeight. Left alone it is sized from the window, 2048x1024 for a 1280-wide one: 8 MiB
// that a software renderer holds in the process and clears whole, while the signed-in home
// fills about a fifth of it. A picture that no longer fits gets a texture of its own and looks
// the same.
void capTextureAtlas();

// 1 MiB, which holds the signed-in home's small pictures (avatars and icons of a few dozen
// pixels). Pictures up to half the side (256 pixels) go in; a larger one gets its own texture.
inline constexpr int kAtlasWidth = 512;
inline constexpr int kAtlasHeight = 512;

// Has the script engine compile a function to machine code after kScriptCallsBeforeCompiling
// calls instead of Qt's 3. Most bindings of a page that is being built run a handful of times;
// compiling each costs more than interpreting it (every compiled block also changes page
// rights, which every other thread of the process pays for), and the root and first page were
// built about 5 ms sooner (20 paired starts). A binding that keeps running, in a list's rows
// for one, is compiled all the same.
void deferScriptCompiling();

inline constexpr int kScriptCallsBeforeCompiling = 20;

} // namespace vt
