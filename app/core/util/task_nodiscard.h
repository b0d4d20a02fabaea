#pragma once

// Put ahead of every source of the app and the host by the build (cmake/Warnings.cmake): it
// declares QCoro::Task [[nodiscard]] before QCoro defines it, so a task started and then
// dropped, whose failure nobody would see, does not compile (-Werror=unused-result). Await
// it, or hand it to spawn (core/util/spawn.h).
namespace QCoro {
template <typename T> class [[nodiscard]] Task;
} // namespace QCoro
