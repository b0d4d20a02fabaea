#pragma once

#include "core/util/service_container.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

class QQuickItem;

namespace vt {

class AppI18n;
class NoticeBus;

// Managing one member of a group from a profile card: mute, manager toggle, removal. Each
// flow opens its own sheet over `context`, calls the server and answers what the card does
// next. Until group administration provides them, each only says that it is not available.
class MemberAdminActions : public QObject {
    Q_OBJECT
public:
    enum class Kind { mute, manager, remove };
    enum class Outcome { nothing, reload, leave };

    using QObject::QObject;
    ~MemberAdminActions() override = default;

    // `userInfo` is the viewed user's membership as the profile read it.
    virtual QCoro::Task<Outcome> run(
        Kind kind, QQuickItem* context, QString groupId, QString userId, QJsonObject userInfo)
        = 0;
};

template <> struct ServiceFactory<MemberAdminActions> {
    static std::unique_ptr<MemberAdminActions> create(ServiceContainer& c);
};

// Every flow toasts "common.notAvailable" and changes nothing.
class UnavailableMemberAdmin final : public MemberAdminActions {
    Q_OBJECT
public:
    UnavailableMemberAdmin(NoticeBus& notices, AppI18n& i18n, QObject* parent = nullptr);
    QCoro::Task<Outcome> run(Kind kind, QQuickItem* context, QString groupId, QString userId,
        QJsonObject userInfo) override;

private:
    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

} // namespace vt
