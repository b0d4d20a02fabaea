#pragma once

#include "core/platform/platform_adapters.h"

#include <functional>

namespace vt {

class Clock;

// Finds the uninstaller beside the running executable and starts it detached; once it has
// started, the application ends after 900 ms.
class SystemAppUninstaller final : public AppUninstaller {
public:
    using Exit = std::function<void(int code)>;

    // Defaults: the running executable's folder, and QCoreApplication::exit.
    SystemAppUninstaller();
    SystemAppUninstaller(QString directory, Exit exit, Clock* clock = nullptr);

    [[nodiscard]] bool isAvailable() const override;
    QCoro::Task<bool> uninstall() override;

    [[nodiscard]] static std::optional<UninstallerChoice> pickUninstaller(const QString& directory);
    // The folder of the running executable, links resolved.
    [[nodiscard]] static QString executableDirectory();

private:
    QString m_directory;
    Exit m_exit;
    Clock* m_clock;
};

} // namespace vt
