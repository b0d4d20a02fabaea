#pragma once

#include <QObject>

class QNetworkAccessManager;

namespace vt {

// The engine's one QNetworkAccessManager, shared by every HTTP client of the engine.
class NetworkAccess : public QObject {
    Q_OBJECT
public:
    explicit NetworkAccess(QObject* parent = nullptr);
    ~NetworkAccess() override;

    [[nodiscard]] QNetworkAccessManager& manager() { return *m_manager; }

    // Adds the certificates of VANTORELL_CA_FILE to the process's default CA set, once, before
    // the first connection. Certificate errors are never ignored; this is how a test or
    // development CA becomes trusted. Safe to call any number of times.
    static void ensureTrustedCa();

    // Loads the TLS library on a worker thread, once per process: the first secure socket,
    // made on the GUI thread early in start-up, then finds it loaded instead of loading it.
    static void warmUpTls();

private:
    QNetworkAccessManager* m_manager;
};

} // namespace vt
