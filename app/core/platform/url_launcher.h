#pragma once

#include "core/util/service_container.h"

#include <QObject>
#include <QUrl>

namespace vt {

// Hands an address to the system's handler for its scheme (the dialer for "tel:"). Answers
// false when no handler took it.
class UrlLauncher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~UrlLauncher() override = default;

    virtual bool launch(const QUrl& url) = 0;
};

template <> struct ServiceFactory<UrlLauncher> {
    static std::unique_ptr<UrlLauncher> create(ServiceContainer& c);
};

// The desktop's handlers, for "tel:" addresses only: other schemes go through the link rules
// of the screens that open them.
class SystemUrlLauncher final : public UrlLauncher {
    Q_OBJECT
public:
    using UrlLauncher::UrlLauncher;
    bool launch(const QUrl& url) override;
};

} // namespace vt
