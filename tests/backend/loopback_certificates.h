#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

namespace vt::test {

// A throw-away CA and a server certificate signed by it, valid for IP 127.0.0.1 and DNS
// localhost. Made with the openssl command once per process, in a temporary folder that
// lives until the process ends.
struct LoopbackCertificates {
    QString caFile;
    QString certFile;
    QString keyFile;
    QSslCertificate ca;
    QSslCertificate certificate;
    QSslKey key;
    QString error; // empty when everything was made

    [[nodiscard]] bool isValid() const { return error.isEmpty(); }
};

// The certificates of this process, made on first call.
[[nodiscard]] const LoopbackCertificates& loopbackCertificates();

} // namespace vt::test
