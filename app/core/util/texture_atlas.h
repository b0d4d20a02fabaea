#pragma once

namespace vt {

// Caps the scene graph's atlas of small pictures (avatars, icons) at kAtlasWidth x
// kAtlasHeight. Left alone it is sized from the window, 2048x1024 for a 1280-wide one: 8 MiB
// that a software renderer holds in the process and clears whole, while the signed-in home
// fills about a fifth of it. A picture that no longer fits gets a texture of its own and looks
// the same. A size set in the environment is kept. Must run before the first window renders.
void capTextureAtlas();

// 2 MiB, which holds what the signed-in home shows. Pictures up to half the width (512
// pixels) still go in, as with a square atlas of this width.
inline constexpr int kAtlasWidth = 1024;
inline constexpr int kAtlasHeight = 512;

} // namespace vt
