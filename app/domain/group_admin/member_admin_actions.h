#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <QCoroTask>

class QQuickItem;

namespace vt {

// Managing one member of a group from a profile card: mute, manager toggle, removal. Each
// flow opens its own sheet over `context`, calls the server and answers what the card does
// next. The member sheets' feature provides the one an engine uses.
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

} // namespace vt
