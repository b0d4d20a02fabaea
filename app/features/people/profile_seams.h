#pragma once

#include "core/util/service_container.h"

#include <QObject>
#include <QString>

namespace vt {

class AppI18n;
class NoticeBus;

// What a profile card hands to other features: the picture viewer for the avatar and the
// report sheet. Until those features provide them, each only says it is not available.
class ProfileSeams : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ProfileSeams() override = default;

    virtual void openAvatar(const QString& url) = 0;
    virtual void reportUser(const QString& userId, const QString& name) = 0;
};

template <> struct ServiceFactory<ProfileSeams> {
    static std::unique_ptr<ProfileSeams> create(ServiceContainer& c);
};

class UnavailableProfileSeams final : public ProfileSeams {
    Q_OBJECT
public:
    UnavailableProfileSeams(NoticeBus& notices, AppI18n& i18n, QObject* parent = nullptr);
    void openAvatar(const QString& url) override;
    void reportUser(const QString& userId, const QString& name) override;

private:
    void unavailable();

    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

} // namespace vt
