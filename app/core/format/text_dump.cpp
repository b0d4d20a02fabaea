#include "core/format/text_dump.h"

#include <QDateTime>
#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

namespace vt::format {

QString writeTextDump(const QString& text, qint64 nowMs, const QString& dir)
{
    const QString folder
        = dir.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : dir;
    const QString stamp = QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime)
                              .toString(QStringLiteral("yyyyMMdd'T'HHmmss"));
    const QString path = folder + QStringLiteral("/call_diag_") + stamp + QStringLiteral(".txt");
    QDir().mkpath(folder);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        throw std::runtime_error(
            QStringLiteral("写入失败：%1（%2）").arg(path, file.errorString()).toStdString());
    }
    return path;
}

} // namespace vt::format
