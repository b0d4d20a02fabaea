#include "core/net/network_access.h"

#include "core/config/settings.h"
#include "core/util/log.h"

#include <QNetworkAccessManager>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThreadPool>

#include <mutex>

namespace vt {

NetworkAccess::NetworkAccess(QObject* parent)
    : QObject(parent)
    , m_manager(new QNetworkAccessManager(this))
{
    ensureTrustedCa();
    // POST redirects are never followed: the session headers would travel with them.
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

NetworkAccess::~NetworkAccess() = default;

void NetworkAccess::ensureTrustedCa()
{
    static bool done = false;
    if (done) {
        return;
    }
    done = true;
    const QString path = setting("VANTORELL_CA_FILE");
    if (path.isEmpty()) {
        return;
    }
    const QList<QSslCertificate> certs = QSslCertificate::fromPath(path, QSsl::Pem);
    if (certs.isEmpty()) {
        log::warn(u"[网络]", u"无法读取受信任的 CA 文件", path);
        return;
    }
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificates(certs);
    QSslConfiguration::setDefaultConfiguration(config);
}

void NetworkAccess::warmUpTls()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QThreadPool::globalInstance()->start([] {
            // Qt guards its TLS set-up with its own locks: the GUI thread may ask meanwhile.
            (void)QSslSocket::supportsSsl();
            (void)QSslConfiguration::defaultConfiguration();
        });
    });
}

} // namespace vt
