#pragma once

namespace vt {

// Caps the scene graph's atlas of small pictures (avatars, icons) at kAtlasSide square. Left
// alone it is sized from the window, 2048x1024 for a 1280-wide one: 8 MiB that a software
// renderer holds in the process and clears whole, of which the signed-in home fills a fifth.
// A picture that no longer fits gets a texture of its own and looks the same. A size set in
// the environment is kept. Must run before the first window renders.
void capTextureAtlas();

inline constexpr int kAtlasSide = 1024;

} // namespace vt
