/*
 * Describes one step for a call as a tagged value: kind says what to do and which payload field,
 * if any, has meaning, while the others keep their defaults. The named factories set the kind and
 * its field together, and a CallEffects list keeps the steps in order.
 */
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vt {

// One thing the call controller must do, as decided by the state machine.
struct CallEffect {
    enum class Kind {
        SendSignal, // request
        ShowToast, // key
        PlayRingtone,
        StopRingtone,
        StartCallTimer,
        StopCallTimer,
        RequestLocalMedia, // type
        CreateOffer,
        AcceptRemoteOffer, // sdp
        ApplyRemoteAnswer, // sdp
        AddIceCandidate, // candidate
        EndCall,
    };

    // This must stay the first member, because the factories initialise it by position. A
    // default-constructed effect means EndCall, not "nothing to do".
    Kind kind = Kind::EndCall;
    QJsonObject request;
    QString key;
    int type = 0;
    QString sdp;
    QJsonObject candidate;

    [[nodiscard]] static CallEffect sendSignal(QJsonObject request)
    {
        CallEffect e { Kind::SendSignal };
        e.request = std::move(request);
        return e;
    }
    [[nodiscard]] static CallEffect showToast(QString key)
    {
        CallEffect e { Kind::ShowToast };
        e.key = std::move(key);
        return e;
    }
    [[nodiscard]] static CallEffect requestLocalMedia(int type)
    {
        CallEffect e { Kind::RequestLocalMedia };
        e.type = type;
        return e;
    }
    // Meant for AcceptRemoteOffer and ApplyRemoteAnswer. The kind is not checked, and toString()
    // ignores the sdp for any other.
    [[nodiscard]] static CallEffect withSdp(Kind kind, QString sdp)
    {
        CallEffect e { kind };
        e.sdp = std::move(sdp);
        return e;
    }
    [[nodiscard]] static CallEffect addIceCandidate(QJsonObject candidate)
    {
        CallEffect e { Kind::AddIceCandidate };
        e.candidate = std::move(candidate);
        return e;
    }
    // For kinds without a payload. Nothing stops a call such as of(Kind::SendSignal), which would
    // carry an empty request.
    [[nodiscard]] static CallEffect of(Kind kind) { return CallEffect { kind }; }

    // The event of a SendSignal's request.
    [[nodiscard]] QString event() const;
    // "SendSignal(calling)", "ShowToast(chat.notTalk)", "AcceptRemoteOffer(sdp=12 字节)", ...
    [[nodiscard]] QString toString() const;
};

using CallEffects = QList<CallEffect>;

// "[SendSignal(calling), PlayRingtone()]"
[[nodiscard]] QString callEffectsText(const CallEffects& effects);

} // namespace vt
