/*
 * Sends the tray's three texts to the host over a method channel, once per language. follow() ties
 * the sending to the table's changed signal and starts configure() as a detached task; configure()
 * drops repeats with m_lastCode and m_sent.
 */
#include "core/platform/tray_native.h"

#include "core/channel/messenger.h"
#include "core/channel/method_channel.h"
#include "core/i18n/app_i18n.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

#include <QPointer>

namespace vt {

TrayNative::TrayNative(MessengerEnd* end, QObject* parent)
    : QObject(parent)
    , m_channel(new MethodChannel(kChannel, end, this))
{
}

TrayNative::~TrayNative() = default;

OwnedTask<> TrayNative::configure(const AppI18n& i18n)
{
    const QString code = i18n.code();
    if (m_sent && code == m_lastCode) {
        co_return;
    }
    // Recorded before the co_await, so a call that arrives while this one is suspended with the
    // same code returns early.
    m_lastCode = code;
    m_sent = true;
    // The texts are read before the suspension; nothing after the co_await touches i18n.
    QVariantMap texts {
        { QStringLiteral("open"), i18n.t(QStringLiteral("tray.open")) },
        { QStringLiteral("exit"), i18n.t(QStringLiteral("tray.exit")) },
        { QStringLiteral("balloon"), i18n.t(QStringLiteral("tray.balloon")) },
    };
    try {
        const QString method = QStringLiteral("configure");
        co_await m_channel->invokeMethod(method, texts);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[托盘] 文案没配上（忽略）：") + QString::fromUtf8(e.what()));
    }
}

void TrayNative::follow(AppI18n& i18n)
{
    QPointer<AppI18n> table(&i18n);
    auto send = [this, table] {
        if (table) {
            spawn(configure(*table), QStringLiteral("[托盘]"));
        }
    };
    connect(&i18n, &AppI18n::changed, this, send);
    // A table that is already loaded may not signal until its next change, so the first send
    // happens here.
    if (i18n.isLoaded()) {
        send();
    }
}

} // namespace vt
