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

    [[nodiscard]] CallPhase phase() const override { return CallPhase::idle; }
    QCoro::Task<> start(QString peerAvatar, QString peerId, QString peerName,
        bool simpleChatAllowed, int callType, bool callsEnabled) override;

private:
    NoticeBus& m_notices;
    AppI18n& m_i18n;
};

} // namespace vt
