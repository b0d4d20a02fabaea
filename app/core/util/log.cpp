#include "core/util/log.h"

#include <QDateTime>

#include <cstdio>

namespace vt::log {

Q_LOGGING_CATEGORY(lcApp, "vantorell")

QString format(QStringView tag, QStringView description, QStringView error)
{
    QString out;
    out.reserve(tag.size() + description.size() + error.size() + 4);
    if (!tag.isEmpty()) {
        if (!tag.startsWith(u'[')) {
            out += u'[';
            out += tag;
            out += u']';
        } else {
            out += tag;
        }
        out += u' ';
    }
    out += description;
    if (!error.isNull()) {
        if (!description.endsWith(u'：')) {
            out += u'：';
        }
        out += error;
    }
    return out;
}

void info(QStringView tag, QStringView description, QStringView error)
{
    qCInfo(lcApp).noquote() << format(tag, description, error);
}

void warn(QStringView tag, QStringView description, QStringView error)
{
    qCWarning(lcApp).noquote() << format(tag, description, error);
}

void line(const QString& text)
{
    qCInfo(lcApp).noquote() << text;
}

void warnLine(const QString& text)
{
    qCWarning(lcApp).noquote() << text;
}

namespace {
void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    const char* level = "I";
    switch (type) {
    case QtDebugMsg: level = "D"; break;
    case QtInfoMsg: level = "I"; break;
    case QtWarningMsg: level = "W"; break;
    case QtCriticalMsg: level = "E"; break;
    case QtFatalMsg: level = "F"; break;
    }
    const QByteArray text = msg.toUtf8();
    std::fprintf(stderr, "%s %s %s\n",
        qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"))), level,
        text.constData());
    std::fflush(stderr);
}
} // namespace

void installHandler()
{
    qInstallMessageHandler(handler);
}

} // namespace vt::log
