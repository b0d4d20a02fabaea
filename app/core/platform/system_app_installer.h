#pragma once

#include "core/platform/platform_adapters.h"

#include <QObject>

#include <memory>

class QNetworkAccessManager;

namespace vt {

// Downloads update packages with an HTTP client of its own. Opening a package would need a
// trusted code-signature check, which this platform does not have, so it refuses every one.
class SystemAppInstaller final : public QObject, public AppInstaller {
    Q_OBJECT
public:
    explicit SystemAppInstaller(QObject* parent = nullptr);
    ~SystemAppInstaller() override;

    // Only https addresses. Failures (cancellation included) are thrown as std::runtime_error.
    QCoro::Task<QString> download(
        QString address, CancelToken cancel, QString fileName, Progress progress) override;
    QCoro::Task<bool> installPackage(QString path) override;

    // The file name made safe for a path inside the temporary folder.
    [[nodiscard]] static QString safeName(const QString& fileName);
    // received / total clamped to 0..1; nothing when no total is known.
    [[nodiscard]] static std::optional<double> fraction(qint64 received, qint64 total);

private:
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

} // namespace vt
