#pragma once

#include "core/media/picked_media.h"
#include "core/text/custom_emoji.h"
#include "data/model/contact.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

// What the composer panels act on: the composer's text field, its panel state and the
// chat page's sends. The composer gives its panels one of these; each panel holds it by
// QPointer, so a composer that goes away while a panel awaits ends the panel's work quietly.
class PanelTarget : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the signed-in user may post here; every send checks it first.
    [[nodiscard]] virtual bool canSpeak() const = 0;
    // Puts text at the caret (replacing the selection); dropped when the field would pass its
    // length limit.
    virtual void insertAtCaret(const QString& text) = 0;
    // Voice mode off, so the text field shows (before a transcript goes into it).
    virtual void leaveVoiceMode() = 0;
    // Closes the open panel.
    virtual void closePanel() = 0;

    virtual QCoro::Task<> sendSticker(text::CustomEmoji sticker) = 0;
    // A picked or recorded file.
    virtual QCoro::Task<> sendMedia(PickedMedia media) = 0;
    virtual QCoro::Task<> sendContactCard(Contact contact) = 0;

    // Calls from the more panel; a composer without them never shows their tiles.
    [[nodiscard]] virtual bool hasCall() const = 0;
    [[nodiscard]] virtual bool hasGroupCall() const = 0;
    // 0 voice, 1 video.
    virtual void startCall(int kind) = 0;
    virtual void startGroupCall() = 0;
};

} // namespace vt
