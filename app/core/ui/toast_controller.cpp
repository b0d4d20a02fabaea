/*
 * Keeps one toast and walks it from shown to fading to gone. show() fills the entry and starts
 * m_dismiss, whose timeout calls fadeOut(); that sets the fading flag and starts m_fadeLimit. The
 * entry then goes through removeEntry(), called by whichever comes first, the view's
 * fadeFinished() or the limit timer. An overlay has to be attached before show() has an effect.
 */
#include "core/ui/toast_controller.h"

#include "core/util/clock.h"
#include "core/util/engine_service.h"

#include <QQmlEngine>

namespace vt {

ToastController::ToastController(Clock& clock, QObject* parent)
    : QObject(parent)
    , m_dismiss(clock.createTimer(this))
    , m_fadeLimit(clock.createTimer(this))
{
    m_dismiss->setSingleShot(true);
    m_fadeLimit->setSingleShot(true);
    connect(m_dismiss.get(), &ClockTimer::timeout, this, &ToastController::fadeOut);
    connect(m_fadeLimit.get(), &ClockTimer::timeout, this, &ToastController::removeEntry);
}

ToastController::~ToastController() = default;

ToastController* ToastController::create(QQmlEngine*, QJSEngine* jsEngine)
{
    return engineService<ToastController>(jsEngine);
}

void ToastController::show(
    const QString& text, const QString& actionLabel, std::function<void()> onAction)
{
    if (m_text && *m_text == text) {
        return; // the toast on screen (or fading) stays as it is
    }
    if (!m_overlay) {
        return;
    }
    // Also stops a running m_fadeLimit, which would otherwise cut the new toast short with the old
    // one's fade.
    removeEntry();
    m_text = text;
    m_actionLabel = actionLabel;
    m_onAction = std::move(onAction);
    m_fading = false;
    ++m_serial;
    const bool withAction = !actionLabel.isEmpty() || bool(m_onAction);
    m_dismiss->start(withAction ? kWithActionMs : kPlainMs);
    Q_EMIT changed();
}

void ToastController::attachOverlay(QObject* overlay)
{
    m_overlay = overlay;
}

void ToastController::detachOverlay(QObject* overlay)
{
    // An overlay that has already been replaced detaches without effect, so the newer one keeps
    // its toast.
    if (m_overlay == overlay) {
        m_overlay = nullptr;
        removeEntry();
    }
}

void ToastController::triggerAction()
{
    if (!m_text || !showAction()) {
        return;
    }
    // Taken out first because removeEntry() clears m_onAction; with the entry already gone, the
    // action can show a toast of its own.
    auto action = std::move(m_onAction);
    removeEntry();
    action();
}

void ToastController::fadeFinished(int serial)
{
    if (m_fading && serial == m_serial) {
        removeEntry();
    }
}

void ToastController::fadeOut()
{
    m_dismiss->stop();
    if (!m_overlay) {
        removeEntry(); // the view is gone: nothing to animate
        return;
    }
    m_fading = true;
    m_fadeLimit->start(kFadeLimitMs);
    Q_EMIT changed();
}

void ToastController::removeEntry()
{
    m_dismiss->stop();
    m_fadeLimit->stop();
    const bool had = m_text.has_value();
    m_text.reset();
    m_actionLabel.clear();
    m_onAction = nullptr;
    m_fading = false;
    if (had) {
        Q_EMIT changed();
    }
}

} // namespace vt
