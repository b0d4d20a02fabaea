#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <optional>

namespace vt {

// One parsed websocket frame: {"type": ..., "data": {...}, other top-level keys}.
struct WsEvent {
    QString type; // never empty for a parsed frame
    QJsonObject data; // empty when "data" is absent or not an object
    QJsonObject frame; // the whole frame

    // A non-empty text holding a JSON object whose "type", in its text form, is not empty.
    [[nodiscard]] static std::optional<WsEvent> tryParse(const QString& text);

    // A top-level value of the whole frame.
    [[nodiscard]] QJsonValue top(const QString& key) const { return frame.value(key); }
    // A value of `data` as an integer: an integer as is, a floating-point number truncated,
    // a text parsed without trimming; none otherwise.
    [[nodiscard]] std::optional<qint64> intValue(const QString& key) const;
    // "WsEvent(type)"
    [[nodiscard]] QString toString() const;
};

} // namespace vt

Q_DECLARE_METATYPE(vt::WsEvent)
