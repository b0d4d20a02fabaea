#pragma once

#include <QObject>

#include <functional>

namespace vt {

class AccountApi;
class AppI18n;
class AppRouter;
class Clock;
class CredentialStore;
class DesktopFlags;
class GeoIpService;
class NoticeBus;
class QrLoginSession;
class SessionService;
class SessionStore;

// The services the sign-in controllers work with, handed to their constructors by the
// feature's factory. All outlive the controllers (they belong to the engine).
struct LoginServices {
    AppI18n& i18n;
    NoticeBus& notices;
    AppRouter& router;
    SessionStore& session;
    SessionService& sessions;
    DesktopFlags& flags;
    Clock& clock;
    CredentialStore& prefs;
    AccountApi& account;
    GeoIpService& geo;
    // A new QR sign-in session, owned by the caller.
    std::function<QrLoginSession*()> newQrSession;
};

} // namespace vt
