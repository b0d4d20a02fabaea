#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

#include <memory>
#include <optional>

namespace vt {

// One websocket frame: {"type": ..., "data": {...}, other top-level keys}. A received frame is
// routed on its "type" alone; the rest is decoded on first read, so a frame nobody reads is
// never fully decoded. Copies share the received text and its decoded form.
struct WsEvent {
    QString type; // never empty for a parsed frame

    WsEvent() = default;
    // An event built from parts already decoded (tests, synthetic events).
    WsEvent(QString type, QJsonObject data, QJsonObject frame = {});

    // A non-empty text holding a JSON object whose "type", in its text form, is not empty.
    [[nodiscard]] static std::optional<WsEvent> tryParse(const QString& text);

    // "data" of the frame; empty when absent or not an object.
    [[nodiscard]] const QJsonObject& data() const;
    // The whole frame.
    [[nodiscard]] const QJsonObject& frame() const;
    void setData(QJsonObject data);
    void setFrame(QJsonObject frame);

    // A top-level value of the whole frame.
    [[nodiscard]] QJsonValue top(const QString& key) const { return frame().value(key); }
    // A value of `data` as an integer: an integer as is, a floating-point number truncated,
    // a text parsed without trimming; none otherwise.
    [[nodiscard]] std::optional<qint64> intValue(const QString& key) const;
    // "WsEvent(type)"
    [[nodiscard]] QString toString() const;

private:
    struct Body;
    std::shared_ptr<const Body> m_body;
};

} // namespace vt

Q_DECLARE_METATYPE(vt::WsEvent)
