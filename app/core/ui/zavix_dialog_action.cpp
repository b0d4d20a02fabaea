/*
 * Holds what one dialog button shows and does, and maps its tone to a label colour. trigger() runs
 * the C++ handler or else the JavaScript function, and its answer tells the caller whether a
 * callback ran.
 */
#include "core/ui/zavix_dialog_action.h"

#include "core/util/log.h"

#include <QDebug>

namespace vt {

QColor ZavixDialogTone::colorOf(Tone tone)
{
    switch (tone) {
    case Primary:
        return QColor(0x57, 0x6B, 0x95);
    case Danger:
        return QColor(0xE5, 0x4D, 0x42);
    case Plain:
        break;
    }
    return QColor(0x1A, 0x1A, 0x1A);
}

ZavixDialogAction::ZavixDialogAction(QObject* parent)
    : QObject(parent)
{
}

void ZavixDialogAction::setLabel(const QString& label)
{
    if (m_label == label) {
        return;
    }
    m_label = label;
    Q_EMIT labelChanged();
}

void ZavixDialogAction::setResult(const QVariant& result)
{
    // Emits without comparing, so setting an equal value notifies too.
    m_result = result;
    Q_EMIT resultChanged();
}

void ZavixDialogAction::setTone(ZavixDialogTone::Tone tone)
{
    if (m_tone == tone) {
        return;
    }
    m_tone = tone;
    Q_EMIT toneChanged();
}

void ZavixDialogAction::setTap(const QJSValue& tap)
{
    m_tap = tap;
    Q_EMIT tapChanged();
}

void ZavixDialogAction::setTapHandler(std::function<void()> handler)
{
    m_tapHandler = std::move(handler);
    Q_EMIT tapChanged();
}

bool ZavixDialogAction::trigger()
{
    // The C++ handler wins: with both set, the script function is not called.
    if (m_tapHandler) {
        m_tapHandler();
        return true;
    }
    if (m_tap.isCallable()) {
        const QJSValue outcome = m_tap.call();
        // A script error is logged and still counts as handled, so the answer stays true.
        if (outcome.isError()) {
            log::warn(u"[界面]", u"对话框按钮的回调出错", outcome.toString());
        }
        return true;
    }
    return false;
}

} // namespace vt
