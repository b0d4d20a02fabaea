#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace vt {

// `co_await ReplyFinished(reply)`: true once the reply has finished, false when it was
// destroyed unfinished (its manager went first, taking its replies along). QCoro's
// waitForFinished never resumes in that case, so the waiting call would hang for ever and
// keep its frame. Resumes from the event loop, never inside a destructor; after false the
// reply must not be touched.
class ReplyFinished {
public:
    explicit ReplyFinished(QNetworkReply* reply)
        : m_reply(reply)
    {
    }
    // GCC 12 moves the awaiter into the coroutine frame; it never moves once suspended.
    ReplyFinished(ReplyFinished&&) noexcept = default;
    ReplyFinished(const ReplyFinished&) = delete;
    ReplyFinished& operator=(const ReplyFinished&) = delete;
    ReplyFinished& operator=(ReplyFinished&&) = delete;
    ~ReplyFinished() = default;

    [[nodiscard]] bool await_ready() const noexcept { return !m_reply || m_reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        // Queued, with a receiver of our own: the reply may die before the call arrives.
        const auto wake = [this, waiting] {
            if (!m_woken) {
                m_woken = true;
                waiting.resume();
            }
        };
        QObject::connect(
            m_reply, &QNetworkReply::finished, m_receiver.get(), wake, Qt::QueuedConnection);
        QObject::connect(
            m_reply, &QObject::destroyed, m_receiver.get(), wake, Qt::QueuedConnection);
    }
    [[nodiscard]] bool await_resume() const noexcept { return m_reply && m_reply->isFinished(); }

private:
    QPointer<QNetworkReply> m_reply;
    std::unique_ptr<QObject> m_receiver = std::make_unique<QObject>();
    bool m_woken = false;
};

} // namespace vt
