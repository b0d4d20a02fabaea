#pragma once

#include "domain/call/call_controller.h"

namespace vt {

class AppI18n;
class NoticeBus;

// The controller of a build without one-to-one calls: always idle; a start is refused with
// the toasts a real controller gives first, else with "call.unavailable".
class NoCallController final : public CallController {
    Q_OBJECT
public:
    NoCallController(NoticeBus& notices, AppI18n& i18n, QObject* parent = nullptr);

    [[nodiscard]] const CallViewState& viewState() const override { return m_state; }
    [[nodiscard]] bool pageOpen() const override { return false; }
    QCoro::Task<> start(QString peerAvatar, QString peerId, QString peerName,
        bool simpleChatAllowed, int callType, bool callsEnabled) override;
    QCoro::Task<> accept() override { co_return; }
    QCoro::Task<> hangup() override { co_return; }
    QCoro::Task<> remote(CallSignal, bool) override { co_return; }
    QCoro::Task<> peerOnline(QString) override { co_return; }
    QCoro::Task<> peerOffline(QString) override { co_return; }
    QCoro::Task<> leave() override { co_return; }

private:
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    CallViewState m_state;
};

} // namespace vt
