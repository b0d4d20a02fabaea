/*
 * Turns tagged messages into single log lines and sends each to the Qt logging category of its
 * area. info and warn build the line with format, while line and warnLine take it ready made; both
 * paths find the category with areaOf and end in write, which applies the category's switches and
 * the length limit. Qt then passes the text to its message handler, which is the one here, with
 * its time stamp and level letter, only once installHandler has run.
 */
#include "core/util/log.h"

#include "core/util/log_excerpt.h"

#include <QDateTime>

#include <cstdio>

namespace vt::log {

Q_LOGGING_CATEGORY(lcApp, "vantorell")
Q_LOGGING_CATEGORY(lcStartup, "vantorell.startup")
Q_LOGGING_CATEGORY(lcNet, "vantorell.net")
Q_LOGGING_CATEGORY(lcWs, "vantorell.ws")
Q_LOGGING_CATEGORY(lcDb, "vantorell.db")
Q_LOGGING_CATEGORY(lcStore, "vantorell.store")
Q_LOGGING_CATEGORY(lcSession, "vantorell.session")
Q_LOGGING_CATEGORY(lcLogin, "vantorell.login")
Q_LOGGING_CATEGORY(lcChat, "vantorell.chat")
Q_LOGGING_CATEGORY(lcContacts, "vantorell.contacts")
Q_LOGGING_CATEGORY(lcSearch, "vantorell.search")
Q_LOGGING_CATEGORY(lcNotify, "vantorell.notify")
Q_LOGGING_CATEGORY(lcMedia, "vantorell.media")
Q_LOGGING_CATEGORY(lcUi, "vantorell.ui")
Q_LOGGING_CATEGORY(lcRouter, "vantorell.router")
Q_LOGGING_CATEGORY(lcI18n, "vantorell.i18n")
// Read through the tag table only.
Q_LOGGING_CATEGORY(lcCall, "vantorell.call")
Q_LOGGING_CATEGORY(lcNews, "vantorell.news")

namespace {

using Category = const QLoggingCategory& (*)();

// Which area each tag of the log lines belongs to.
struct TagArea {
    QStringView tag;
    Category category;
};
// Tags are compared whole, not by prefix, so 通话·媒体 needs a row of its own beside 通话. The rows hold
// the category functions, called only on a match.
constexpr TagArea kAreas[] = {
    { u"启动", lcStartup },
    { u"AppConfig", lcStartup },
    { u"网络", lcNet },
    { u"地域", lcNet },
    { u"WS", lcWs },
    { u"数据库", lcDb },
    { u"存储", lcStore },
    { u"会话", lcSession },
    { u"推送", lcSession },
    { u"登录", lcLogin },
    { u"注册", lcLogin },
    { u"扫码登录", lcLogin },
    { u"聊天", lcChat },
    { u"消息", lcChat },
    { u"发送", lcChat },
    { u"聊天背景", lcChat },
    { u"聊天信息", lcChat },
    { u"通讯录", lcContacts },
    { u"搜索", lcSearch },
    { u"通知", lcNotify },
    { u"提醒", lcNotify },
    { u"群通话", lcMedia },
    { u"语音", lcMedia },
    { u"文件", lcMedia },
    { u"图片", lcMedia },
    { u"Tunora", lcMedia },
    { u"资讯", lcNews },
    { u"媒体号", lcNews },
    { u"界面", lcUi },
    { u"窗口", lcUi },
    { u"webview", lcUi },
    { u"路由", lcRouter },
    { u"i18n", lcI18n },
    { u"通话", lcCall },
    { u"通话·时间线", lcCall },
    { u"通话·媒体", lcCall },
    { u"来电", lcCall },
};

// A line carries ids, names and error texts from outside: none of them may make it long.
constexpr qsizetype kMaxLineUnits = 1000;

void write(QtMsgType type, const QLoggingCategory& category, const QString& text)
{
    QMessageLogger logger(nullptr, 0, nullptr, category.categoryName());
    // QMessageLogger does not consult the category's rules by itself, as the qCInfo and qCWarning
    // macros do, so without this check switching an area off would not silence its lines.
    const bool enabled
        = type == QtWarningMsg ? category.isWarningEnabled() : category.isInfoEnabled();
    if (!enabled) {
        return;
    }
    // A text of 1000 units passes unchanged; one of 1001 keeps at most 1000 and gains the
    // ellipsis.
    const QString shown = text.size() > kMaxLineUnits ? clip(text, kMaxLineUnits) : text;
    if (type == QtWarningMsg) {
        logger.warning().noquote() << shown;
    } else {
        logger.info().noquote() << shown;
    }
}

} // namespace

const QLoggingCategory& areaOf(QStringView tagOrLine)
{
    QStringView tag = tagOrLine;
    if (tag.startsWith(u'[')) {
        // For "[WS] x" the bracket is at 3 and mid(1, 2) gives "WS". With no closing bracket the
        // tag becomes empty, matches no row and falls through to lcApp.
        const qsizetype end = tag.indexOf(u']');
        tag = end > 0 ? tag.mid(1, end - 1) : QStringView();
    }
    for (const TagArea& area : kAreas) {
        if (area.tag == tag) {
            return area.category();
        }
    }
    return lcApp();
}

QString format(QStringView tag, QStringView description, QStringView error)
{
    QString out;
    // The 4 covers two brackets, a blank and the colon.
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
    // A null error, the default, means there is none; an empty but non-null one still gets the
    // colon. A description already ending in the colon gets no second one.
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
    write(QtInfoMsg, areaOf(tag), format(tag, description, error));
}

void warn(QStringView tag, QStringView description, QStringView error)
{
    write(QtWarningMsg, areaOf(tag), format(tag, description, error));
}

void line(const QString& text)
{
    write(QtInfoMsg, areaOf(text), text);
}

void warnLine(const QString& text)
{
    write(QtWarningMsg, areaOf(text), text);
}

namespace {
void handler(QtMsgType type, const QMessageLogContext&, const QString& msg)
{
    const char* level = "I";
    switch (type) {
    case QtDebugMsg:
        level = "D";
        break;
    case QtInfoMsg:
        level = "I";
        break;
    case QtWarningMsg:
        level = "W";
        break;
    case QtCriticalMsg:
        level = "E";
        break;
    case QtFatalMsg:
        level = "F";
        break;
    }
    const QByteArray text = msg.toUtf8();
    std::fprintf(stderr, "%s %s %s\n",
        qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz"))), level,
        text.constData());
    // Flushed per line, since Qt aborts the process after the handler returns from a fatal
    // message.
    std::fflush(stderr);
}
} // namespace

// The handler is process-wide, so Qt's own messages take this format too.
void installHandler()
{
    qInstallMessageHandler(handler);
}

} // namespace vt::log
