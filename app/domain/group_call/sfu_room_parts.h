#pragma once

// The room's own pieces, shared by its source files only.
#include "data/api/sfu_session_queue.h"
#include "data/sfu/sfu_log.h"
#include "domain/group_call/sfu_room.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>

namespace vt {

// One server session of the room with its own connection and serial queue.
struct SfuRoom::Side {
    Side(QString p, QString id, std::unique_ptr<SfuPeerConnection> c)
        : purpose(std::move(p))
        , sessionId(std::move(id))
        , connection(std::move(c))
        , queue(sessionId)
    {
    }
    QString purpose; // "publish" or "receive"
    QString sessionId;
    std::unique_ptr<SfuPeerConnection> connection;
    SfuSessionQueue queue;
    QMetaObject::Connection incoming;
    QMetaObject::Connection lost;

    [[nodiscard]] bool usable() const { return !queue.poisoned(); }
};

// Counts a running coroutine of the room, so dispose can wait until none touches it.
class SfuRoom::Busy {
public:
    explicit Busy(SfuRoom& room)
        : m_room(room)
    {
        ++m_room.m_busy;
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;
    ~Busy()
    {
        if (--m_room.m_busy == 0) {
            if (const auto h = std::exchange(m_room.m_idleWaiter, {})) {
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
            }
        }
    }

private:
    SfuRoom& m_room;
};

struct SfuRoom::IdleWaiter {
    SfuRoom& room;
    [[nodiscard]] bool await_ready() const noexcept { return room.m_busy == 0; }
    void await_suspend(std::coroutine_handle<> h) const noexcept { room.m_idleWaiter = h; }
    void await_resume() const noexcept { }
};

template <typename T> QCoro::Task<T> SfuRoom::guarded(QCoro::Task<T> call)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(call);
        } else {
            T value = co_await std::move(call);
            co_return value;
        }
    } catch (const SfuFailure& failure) {
        noteFailure(failure);
        throw;
    }
}

namespace sfu_detail {

// The error's text form.
inline QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

inline QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

// What the view shows when the room fails: an SfuFailure's message, else the text form.
inline QString failureMessage(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SfuFailure& f) {
        return f.message();
    } catch (const std::exception& e) {
        return errorText(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

} // namespace sfu_detail

} // namespace vt
