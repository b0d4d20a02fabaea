#include "core/format/text_dump.h"

#include "core/util/private_files.h"

#include <QDateTime>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>

namespace vt::format {

QString writeTextDump(const QString& text, qint64 nowMs, const QString& dir)
{
    const QString folder
        = dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : dir;
    const QString stamp = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime)
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    const QString base = folder + QStringLiteral("/call_diag_") + stamp;
    (void)files::makeFolders(folder);
    // Two exports within one second keep both reports: the later one gets a number.
    const QByteArray bytes = text.toUtf8();
    QString path = base + QStringLiteral(".txt");
    QString error;
    for (int n = 1; n <= 1000; ++n) {
        QFile file(path);
        // A call's report names its peer and addresses: the user's alone.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, files::kPrivateFile)) {
            if (file.write(bytes) == bytes.size() && file.flush()) {
                return path;
            }
            error = file.errorString();
            file.close();
            file.remove();
            break;
        }
        error = file.errorString();
        if (!QFile::exists(path)) {
            break; // not a name clash: the folder cannot be written
        }
        path = base + QStringLiteral(" (%1).txt").arg(n);
    }
    throw std::runtime_error(QStringLiteral("写入失败：%1（%2）").arg(path, error).toStdString());
}

} // namespace vt::format
