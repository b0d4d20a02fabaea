#include "core/media/safe_file_name.h"

#include "core/media/media_error.h"
#include "core/util/outside_text.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace vt::media {

namespace {

constexpr qsizetype kMaxLength = 80;

bool isReservedDeviceName(const QString& name)
{
    // Windows refuses these as file names with any extension: "CON.txt" too.
    static const QRegularExpression reserved(
        QStringLiteral(R"(^(con|prn|aux|nul|com[0-9]|lpt[0-9]|conin\$|conout\$)$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString stem = name.section(u'.', 0, 0).trimmed();
    return reserved.match(stem).hasMatch();
}

QString trimTrailingDotsAndBlanks(QString s)
{
    while (!s.isEmpty() && (s.back() == u'.' || s.back().isSpace())) {
        s.chop(1);
    }
    return s;
}

} // namespace

QString safeFileName(const QString& name)
{
    // Direction overrides and invisible characters go first: "inv\u202Efdp.exe" must not
    // read as a PDF.
    const QString visible = outside::withoutHiddenControls(name);
    QString s;
    s.reserve(visible.size());
    for (QChar c : visible) {
        if (c.category() == QChar::Other_Control) {
            continue;
        }
        s += c;
    }
    static const QRegularExpression separators(QStringLiteral(R"([\\/:*?"<>|])"));
    s.replace(separators, QStringLiteral("_"));
    // Dots before the extension leave one, so "report..pdf" stays a PDF: the preview check
    // reads the extension of the name as sent, and the saved file must open as the same type.
    static const QRegularExpression dotsBeforeExtension(
        QStringLiteral(R"(\.{2,}(?=[A-Za-z0-9]{1,10}$))"));
    s.replace(dotsBeforeExtension, QStringLiteral("_."));
    s.replace(QStringLiteral(".."), QStringLiteral("_"));
    s = trimTrailingDotsAndBlanks(s.trimmed());
    if (s.size() > kMaxLength) {
        s = s.right(kMaxLength);
        if (s.front().isLowSurrogate()) {
            s.remove(0, 1);
        }
        s = s.trimmed();
    }
    if (s.isEmpty()) {
        return QStringLiteral("download");
    }
    if (isReservedDeviceName(s)) {
        const auto dot = s.indexOf(u'.');
        s.insert(dot < 0 ? s.size() : dot, u'_');
    }
    return s;
}

QString pathInside(const QString& folder, const QString& name)
{
    const QString base = QDir::cleanPath(QDir(folder).absolutePath());
    const QString path = QDir::cleanPath(base + u'/' + name);
    const QFileInfo info(path);
    const bool inside = info.absolutePath() == base && !info.fileName().isEmpty()
        && info.fileName() != u"." && info.fileName() != u"..";
    // A link planted in the folder must not lead the write elsewhere.
    if (!inside || (info.isSymLink() && QFileInfo(info.symLinkTarget()).absolutePath() != base)) {
        throw MediaError(QStringLiteral("路径不在目标目录内：%1").arg(name));
    }
    return path;
}

QString numberedName(const QString& name, int number)
{
    if (number <= 0) {
        return name;
    }
    const auto dot = name.lastIndexOf(u'.');
    const QString tag = QStringLiteral(" (%1)").arg(number);
    // ".bashrc" has no extension; "a.tar.gz" numbers before ".gz".
    if (dot <= 0) {
        return name + tag;
    }
    return name.left(dot) + tag + name.mid(dot);
}

} // namespace vt::media
