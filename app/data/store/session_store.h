#pragma once

#include "data/store/session_state.h"

#include <QObject>
#include <QString>

#include <optional>

namespace vt {

class CredentialStore;

// Holds the session state of its engine: restores it from the preferences when first read,
// then persists (without waiting) and publishes each change.
class SessionStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString userId READ userId NOTIFY stateChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY stateChanged)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY stateChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY stateChanged)
public:
    // Reads the preference store, which must be open.
    explicit SessionStore(CredentialStore& prefs, QObject* parent = nullptr);

    [[nodiscard]] const SessionState& state() const { return m_state; }
    [[nodiscard]] QString userId() const;
    [[nodiscard]] QString userName() const;
    [[nodiscard]] bool ready() const { return m_state.ready; }
    [[nodiscard]] bool hasToken() const { return m_state.hasToken; }
    [[nodiscard]] bool signedIn() const { return m_state.signedIn(); }

    // Without a token the stored one stays; hasToken is true only when a non-empty token is
    // held afterwards.
    void applyLogin(const UserInfo& user, const std::optional<QString>& authToken = {});
    void clearSession();
    void applySetting(const AppSetting& setting);
    void applyConfig(const GlobalConfig& config);
    SessionState markReady();

Q_SIGNALS:
    void stateChanged();

private:
    void publish(SessionState state);

    CredentialStore& m_prefs;
    SessionState m_state;
};

} // namespace vt
