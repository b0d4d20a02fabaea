/*
 * Turns a reply body into an envelope, and the envelope's code into an exception or null.
 * asStringKeyedMap yields an empty map for unusable text, and fromJson gives such a map the code
 * -999, so a garbled reply surfaces as a BusinessException and not as success.
 */
#include "core/net/api_response.h"

#include "core/util/json.h"

#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace vt {

std::optional<qint64> readEnvelopeInt(const QJsonValue& value)
{
    if (value.isDouble()) {
        // Qt keeps integers that fit as 64-bit integers; anything else is truncated.
        if (value.toVariant().typeId() == QMetaType::LongLong) {
            return value.toInteger();
        }
        const double t = std::trunc(value.toDouble());
        // 2^63 is exact as a double but one above the largest qint64, so the upper bound excludes
        // it while -2^63 still passes. Casting a value outside this range would be undefined
        // behaviour. 2.9 gives 2, and 1e19 gives nullopt.
        if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<qint64>(t);
    }
    if (value.isString()) {
        return json::parseInt(QStringView(value.toString()).trimmed());
    }
    return std::nullopt;
}

ApiResponse ApiResponse::fromJson(const QJsonObject& map)
{
    ApiResponse r;
    r.code = readEnvelopeInt(map.value(QLatin1String("code"))).value_or(-999);
    const QJsonValue msg = map.value(QLatin1String("msg"));
    if (!msg.isUndefined() && !msg.isNull()) {
        r.msg = json::asText(msg);
    }
    r.data = map.value(QLatin1String("data"));
    // An unreadable count becomes 0 and, unlike an unreadable code, does not turn the reply into a
    // failure.
    r.count = readEnvelopeInt(map.value(QLatin1String("count"))).value_or(0);
    return r;
}

std::unique_ptr<ApiException> ApiResponse::toException() const
{
    return mapBusinessCode(code, msg);
}

QJsonObject ApiResponse::dataAsMap() const
{
    return data.isObject() ? data.toObject() : QJsonObject {};
}

QString ApiResponse::toString() const
{
    return QStringLiteral("ApiResponse(code: %1, msg: %2)")
        .arg(code)
        .arg(msg ? *msg : QStringLiteral("null"));
}

QJsonObject asStringKeyedMap(const QByteArray& body)
{
    return json::decodeObject(body.trimmed()).value_or(QJsonObject {});
}

std::unique_ptr<ApiException> mapBusinessCode(qint64 code, const std::optional<QString>& msg)
{
    const bool hasMsg = msg && !msg->isEmpty();
    if (code == 0) {
        return nullptr;
    }
    if (code == -1) {
        return std::make_unique<SessionExpiredException>(
            hasMsg ? *msg : SessionExpiredException::defaultMessage());
    }
    return std::make_unique<BusinessException>(
        code, hasMsg ? *msg : QStringLiteral("请求失败（%1）").arg(code));
}

} // namespace vt
