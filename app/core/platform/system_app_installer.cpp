/*
 * Downloads an update into the temporary folder and declines to open any package. The address is
 * checked first, then the target file is opened, and only then does the request start; the body is
 * written in pieces as it arrives. Once the reply ends, all outcomes meet in one failure text:
 * empty means the path is returned, otherwise the partial file is removed and the text is thrown.
 */
#include "core/platform/system_app_installer.h"

#include "core/net/network_access.h"
#include "core/net/reply_finished.h"
#include "core/util/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace vt {

namespace {
constexpr qsizetype kMaxNameLength = 80;
}

SystemAppInstaller::SystemAppInstaller(QObject* parent)
    : QObject(parent)
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    NetworkAccess::ensureTrustedCa();
}

SystemAppInstaller::~SystemAppInstaller() = default;

// Replaces separators and reserved characters first, then double dots, then trims. For example
// "../a:b.apk" becomes ".._a_b.apk" and then "__a_b.apk", which can't climb out of the folder.
QString SystemAppInstaller::safeName(const QString& fileName)
{
    QString name = fileName;
    for (const QChar c : QStringLiteral("\\/:*?\"<>|")) {
        name.replace(c, QLatin1Char('_'));
    }
    name.replace(QStringLiteral(".."), QStringLiteral("_"));
    name = name.trimmed();
    if (name.isEmpty()) {
        return QStringLiteral("update.apk");
    }
    if (name.size() > kMaxNameLength) {
        // Keeps the last 80 characters, not the first, so the file extension survives.
        name = name.right(kMaxNameLength);
    }
    return name;
}

std::optional<double> SystemAppInstaller::fraction(qint64 received, qint64 total)
{
    // Qt reports a total of -1 when the size is unknown; this also rules out a division by zero.
    if (total < 1) {
        return std::nullopt;
    }
    return std::clamp(double(received) / double(total), 0.0, 1.0);
}

QCoro::Task<QString> SystemAppInstaller::download(
    QString address, CancelToken cancel, QString fileName, Progress progress)
{
    const QUrl url(address);
    // Update packages travel over https only.
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0
        || url.host().isEmpty()) {
        throw std::runtime_error("update address is not https");
    }
    const QString target = QDir::tempPath() + QLatin1Char('/') + safeName(fileName);
    auto file = std::make_shared<QFile>(target);
    // Truncating matters because the same name gives the same path, and an earlier download may
    // still be there.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error(file->errorString().toStdString());
    }
    QNetworkRequest request(url);
    // Redirects are not followed, so the https check on the address can't be bypassed by one; a
    // 302 ends below as "HTTP 302".
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QPointer<QNetworkReply> reply = m_manager->get(request);
    // The lambda shares ownership of the file, and using the reply as context ends the connection
    // with the reply.
    QObject::connect(
        reply, &QNetworkReply::readyRead, reply, [reply, file] { file->write(reply->readAll()); });
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
        [reply, cancel, progress](qint64 received, qint64 total) {
            // The flag is read when progress is reported, so a cancel takes effect at the next
            // progress signal.
            if (cancel && cancel->cancelled) {
                reply->abort();
                return;
            }
            if (progress) {
                progress(fraction(received, total));
            }
        });
    const bool finished = co_await ReplyFinished(reply);
    QString failure;
    // The guarded pointer turns null if the reply was deleted during the wait, so it must be
    // tested before use.
    if (!finished || !reply) {
        failure = QStringLiteral("download abandoned");
    } else {
        // Picks up bytes that arrived after the last readyRead was handled.
        file->write(reply->readAll());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Tested before the network error, because abort() sets an error of its own that would
        // hide the cancellation.
        if (cancel && cancel->cancelled) {
            failure = QStringLiteral("cancelled");
        } else if (reply->error() != QNetworkReply::NoError) {
            failure = reply->errorString();
        } else if (status != 200) {
            failure = QStringLiteral("HTTP ") + QString::number(status);
        }
        reply->deleteLater();
    }
    file->close();
    if (!failure.isEmpty()) {
        // The file is closed first, since Windows refuses to remove a file that is still open.
        QFile::remove(target);
        throw std::runtime_error(failure.toStdString());
    }
    co_return target;
}

QCoro::Task<bool> SystemAppInstaller::installPackage(QString path)
{
    // No signature this platform can verify: the package is never opened.
    log::line(
        QStringLiteral("[更新] 安装包没有可信的代码签名，不打开：") + QFileInfo(path).fileName());
    co_return false;
}

} // namespace vt
