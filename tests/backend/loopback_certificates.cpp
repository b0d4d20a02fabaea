/*
 * Makes a CA and a server certificate for the loopback address by running the openssl command.
 * make() checks its temporary folder, finds openssl, writes an extension file, runs three commands
 * in that folder and loads the results into Qt objects. The first problem is put into the error
 * field and ends the work there. loopbackCertificates() keeps both the folder and the result in
 * static variables, so the file paths it hands out stay usable while the process runs.
 */
#include "loopback_certificates.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace vt::test {
namespace {

// Runs openssl with args in dir; an empty result means success, otherwise the reason.
QString runOpenssl(const QString& program, const QString& dir, const QStringList& args)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    // openssl reports its problems on stderr; with the channels merged, the one readAll() below
    // picks them up for the failure text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    if (!process.waitForStarted(10000)) {
        return QStringLiteral("openssl did not start: %1").arg(process.errorString());
    }
    if (!process.waitForFinished(30000)) {
        // The second wait gives the killed process up to a second to end before QProcess is
        // destroyed.
        process.kill();
        process.waitForFinished(1000);
        return QStringLiteral("openssl did not finish");
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return QStringLiteral("openssl %1 failed: %2")
            .arg(args.value(0), QString::fromLocal8Bit(process.readAll()).trimmed());
    }
    return {};
}

// A file that cannot be opened gives an empty array, which loads as no certificate or a null key,
// so make() catches it in its last check.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

LoopbackCertificates make(QTemporaryDir& dir)
{
    LoopbackCertificates out;
    if (!dir.isValid()) {
        out.error = QStringLiteral("no temporary folder: %1").arg(dir.errorString());
        return out;
    }
    const QString program = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (program.isEmpty()) {
        out.error = QStringLiteral("openssl is not installed");
        return out;
    }
    const QString base = dir.path();
    // These names must match the relative ones in the steps below, which openssl resolves against
    // its working directory, the same folder.
    out.caFile = dir.filePath(QStringLiteral("ca.pem"));
    out.certFile = dir.filePath(QStringLiteral("server.pem"));
    out.keyFile = dir.filePath(QStringLiteral("server.key"));

    {
        // The inner block matters: leaving it closes the file and flushes its text, so the third
        // command can read it.
        QFile ext(dir.filePath(QStringLiteral("server.ext")));
        if (!ext.open(QIODevice::WriteOnly)) {
            out.error = QStringLiteral("cannot write the extension file");
            return out;
        }
        ext.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                  "basicConstraints=critical,CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n");
    }

    // EC keys: made in milliseconds, unlike RSA.
    const QStringList steps[] = {
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
            QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
            QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
            QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
            QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("30"),
            QStringLiteral("-subj"), QStringLiteral("/O=Vantorell Tests/CN=Vantorell Loopback CA"),
            QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
            QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") },
        { QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
            QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
            QStringLiteral("-nodes"), QStringLiteral("-keyout"), QStringLiteral("server.key"),
            QStringLiteral("-out"), QStringLiteral("server.csr"), QStringLiteral("-subj"),
            QStringLiteral("/O=Vantorell Tests/CN=127.0.0.1") },
        { QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
            QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
            QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-set_serial"),
            QString::number(QRandomGenerator::global()->bounded(1, 1 << 30)),
            QStringLiteral("-days"), QStringLiteral("30"), QStringLiteral("-extfile"),
            QStringLiteral("server.ext"), QStringLiteral("-out"), QStringLiteral("server.pem") },
    };
    // The order counts: the third command signs server.csr with ca.pem and ca.key, which the first
    // two write.
    for (const QStringList& args : steps) {
        out.error = runOpenssl(program, base, args);
        if (!out.error.isEmpty()) {
            return out;
        }
    }

    const QList<QSslCertificate> cas = QSslCertificate::fromData(readAll(out.caFile));
    const QList<QSslCertificate> certs = QSslCertificate::fromData(readAll(out.certFile));
    out.key = QSslKey(readAll(out.keyFile), QSsl::Ec, QSsl::Pem);
    // Exit code 0 alone does not prove that the output loads. The check also has to come before
    // first(), which needs a list that is not empty.
    if (cas.isEmpty() || certs.isEmpty() || out.key.isNull()) {
        out.error = QStringLiteral("the generated certificate or key does not load");
        return out;
    }
    out.ca = cas.first();
    out.certificate = certs.first();
    return out;
}

} // namespace

const LoopbackCertificates& loopbackCertificates()
{
    // Process-wide on purpose: generation costs a few processes; every backend reuses it.
    static const auto dir = std::make_unique<QTemporaryDir>();
    // Initialised after dir, because make() writes into that folder. A failed result is kept too,
    // so later calls return the same error and do not try again.
    static const LoopbackCertificates certificates = make(*dir);
    return certificates;
}

} // namespace vt::test
