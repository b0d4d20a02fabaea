#pragma once

#include <QLoggingCategory>
#include <QString>

// One line per event: "[tag] description：error". Tokens, passwords, sign-in codes and
// credentials never reach these functions.
namespace vt::log {

Q_DECLARE_LOGGING_CATEGORY(lcApp)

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
