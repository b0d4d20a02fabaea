#pragma once

#include "core/util/owned_task.h"

#include <QList>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace vt {

// What the features do when the session moves: the composition registers the work, the
// session service and the session-change rule run it at these points. A point with nothing
// registered does nothing.
class SessionHooks : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<QCoro::Task<>()>;

    enum class Point {
        Started, // the session service has started (not awaited)
        Bound, // signed in and bound to this device: awaited for a bounded time
        TokenApplied, // a new sign-in token is in place (not awaited)
        BeforeLeaving, // before a sign-out or an account switch: best effort, awaited
        AccountLeft, // after a switch: the previous account's traces go
        LocalDataReset, // the local data of the account is being reset
        SignedOut, // the session was left (no user, or another user): not awaited
        SignedIn, // a user is signed in (sign-in, restore or switch): not awaited
    };
    Q_ENUM(Point)

    using QObject::QObject;

    // Adds work at a point, run after the work added before it.
    void add(Point point, QString name, Hook hook);

    // Runs the point's work in order. A failure is logged and the next one still runs. Once
    // this object is gone (the engine torn down while a hook waited) the rest does not run.
    QCoro::Task<> run(Point point);
    // The same, not awaited, bound to this object.
    void start(Point point);

    [[nodiscard]] QStringList names(Point point) const;

private:
    OwnedTask<> runOwned(Point point);

    struct Entry {
        Point point;
        QString name;
        Hook hook;
    };
    QList<Entry> m_entries;
};

} // namespace vt
