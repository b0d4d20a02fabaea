#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QSet>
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
    // As tryParse, except for frames whose last member is a plain "type" naming one of
    // `lateTypes`: such a frame is taken on that look alone, and whether the text really is
    // one JSON object is found when it is decoded (malformed()). For handlers that decode
    // every frame anyway, off the thread that reads the socket.
    [[nodiscard]] static std::optional<WsEvent> tryParse(
        const QString& text, const QSet<QString>& lateTypes);

    // True for a frame taken on a quick look whose text, once decoded, is not one JSON object
    // with that "type": a frame tryParse would have refused. Decodes the frame.
    [[nodiscard]] bool malformed() const;
    // The frame as received; empty for an event built from parts.
    [[nodiscard]] QString text() const;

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
