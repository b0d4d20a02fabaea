#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

namespace vt {

// The country of the machine's public address, for the sign-in panel's choice of methods.
class GeoIpService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Upper-case ISO 3166-1 alpha-2 code ("^[A-Z]{2}$"), or nullopt when no lookup
    // service answered. Never throws.
    virtual QCoro::Task<std::optional<QString>> countryCode() = 0;
};

} // namespace vt
