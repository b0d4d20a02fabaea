#pragma once

#include <QLoggingCategory>
#include <QString>

// One line per event: "[tag] description：error". Tokens, passwords, sign-in codes and
// credentials never reach these functions.
//
// Each line goes to the logging category of the area its tag names, so QT_LOGGING_RULES
// switches one area: "vantorell.ws.info=false" silences the "[WS]" lines. The table of tags
// is in log.cpp; a tag not in it goes to "vantorell".
namespace vt::log {

Q_DECLARE_LOGGING_CATEGORY(lcApp) // vantorell
Q_DECLARE_LOGGING_CATEGORY(lcStartup) // vantorell.startup
Q_DECLARE_LOGGING_CATEGORY(lcNet) // vantorell.net
Q_DECLARE_LOGGING_CATEGORY(lcWs) // vantorell.ws
Q_DECLARE_LOGGING_CATEGORY(lcDb) // vantorell.db
Q_DECLARE_LOGGING_CATEGORY(lcStore) // vantorell.store
Q_DECLARE_LOGGING_CATEGORY(lcSession) // vantorell.session
Q_DECLARE_LOGGING_CATEGORY(lcLogin) // vantorell.login
Q_DECLARE_LOGGING_CATEGORY(lcChat) // vantorell.chat
Q_DECLARE_LOGGING_CATEGORY(lcContacts) // vantorell.contacts
Q_DECLARE_LOGGING_CATEGORY(lcSearch) // vantorell.search
Q_DECLARE_LOGGING_CATEGORY(lcNotify) // vantorell.notify
Q_DECLARE_LOGGING_CATEGORY(lcMedia) // vantorell.media
Q_DECLARE_LOGGING_CATEGORY(lcUi) // vantorell.ui
Q_DECLARE_LOGGING_CATEGORY(lcRouter) // vantorell.router
Q_DECLARE_LOGGING_CATEGORY(lcI18n) // vantorell.i18n

// The category of the area a tag ("[WS]", "WS") or a whole line ("[WS] 状态：…") belongs to.
[[nodiscard]] const QLoggingCategory& areaOf(QStringView tagOrLine);

// Builds the line, for tests and for callers that add more context.
[[nodiscard]] QString format(QStringView tag, QStringView description, QStringView error = {});

void info(QStringView tag, QStringView description, QStringView error = {});
void warn(QStringView tag, QStringView description, QStringView error = {});

// A line already written in the system's own words (for example "[会话] 已清除本地会话").
void line(const QString& text);
void warnLine(const QString& text);

// Installs the message handler that writes to stderr in the house format.
void installHandler();

} // namespace vt::log
