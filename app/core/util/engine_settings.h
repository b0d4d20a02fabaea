#pragma once

namespace vt {

// Caps the scene graph's atlas of small pictures (avatars, icons) at kAtlasWidth x
// kAtlasHeight. Left alone it is sized from the window, 2048x1024 for a 1280-wide one: 8 MiB
// that a software renderer holds in the process and clears whole, while the signed-in home
// fills about a fifth of it. A picture that no longer fits gets a texture of its own and looks
// the same. A size set in the environment is kept. Must run before the first window renders.
void capTextureAtlas();

// 1 MiB, which holds the signed-in home's small pictures (avatars and icons of a few dozen
// pixels). Pictures up to half the side (256 pixels) go in; a larger one gets its own texture.
inline constexpr int kAtlasWidth = 512;
inline constexpr int kAtlasHeight = 512;

} // namespace vt
