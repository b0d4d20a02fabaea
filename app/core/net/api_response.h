#pragma once

#include "core/net/api_exception.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <memory>
#include <optional>

namespace vt {

// The envelope of every backend reply: {"code", "msg", "data", "count"}. Code 0 is success.
struct ApiResponse {
    qint64 code = -999;
    std::optional<QString> msg;
    QJsonValue data;
    qint64 count = 0;
    // For a request that asked for it: the text of each item of the data list, cut from the
    // reply without parsing it whole (data is then null). Empty when it could not be cut:
    // data holds the list as usual.
    QList<QByteArray> dataItems;
    bool dataSplit = false;

    // Reads the envelope; a missing or unreadable "code" (a boolean included) gives -999.
    [[nodiscard]] static ApiResponse fromJson(const QJsonObject& map);

    [[nodiscard]] bool isSuccess() const { return code == 0; }
    // The exception for the envelope's code, or null on success.
    [[nodiscard]] std::unique_ptr<ApiException> toException() const;
    // `data` as a string-keyed map, else empty.
    [[nodiscard]] QJsonObject dataAsMap() const;
    // "ApiResponse(code: 0, msg: ok)"
    [[nodiscard]] QString toString() const;
};

// A reply body as the envelope map: the trimmed text decoded as JSON when it is an object;
// the empty text, another JSON value or text that is not JSON gives an empty map.
[[nodiscard]] QJsonObject asStringKeyedMap(const QByteArray& body);

// Code 0: null. Code -1: SessionExpiredException. Others: BusinessException. An empty msg
// counts as none and gives the default text.
[[nodiscard]] std::unique_ptr<ApiException> mapBusinessCode(
    qint64 code, const std::optional<QString>& msg);

// The envelope's integer reading: an integer as is, a floating-point number truncated, a text
// trimmed and parsed; anything else is nullopt.
[[nodiscard]] std::optional<qint64> readEnvelopeInt(const QJsonValue& value);

// One page of a list reply: the envelope's count and the map items of its data list.
struct ApiPage {
    qint64 count = 0;
    QList<QJsonObject> rows;
};

} // namespace vt
