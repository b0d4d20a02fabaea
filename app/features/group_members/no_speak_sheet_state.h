#pragma once

#include "domain/group_admin/no_speak_choice.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The working choice of the mute sheet while it is open: a preset, or a custom number of
// days that the stepper keeps within 1 and 365.
class NoSpeakSheetState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the member sheets")
    // 0 while the choice is custom.
    Q_PROPERTY(int presetCode READ presetCode NOTIFY changed)
    Q_PROPERTY(int days READ days NOTIFY changed)
    Q_PROPERTY(bool custom READ custom NOTIFY changed)
    // The member is muted now: the sheet offers to lift it.
    Q_PROPERTY(bool muted READ muted CONSTANT)
public:
    // Starts custom with `muteDays` held within 1 and 365 (1 for none).
    NoSpeakSheetState(int muteDays, bool muted, QObject* parent = nullptr);

    [[nodiscard]] int presetCode() const { return m_choice.presetCode; }
    [[nodiscard]] int days() const { return m_choice.days; }
    [[nodiscard]] bool custom() const { return m_choice.isCustom(); }
    [[nodiscard]] bool muted() const { return m_muted; }
    [[nodiscard]] NoSpeakChoice choice() const { return m_choice; }

    // A preset with 1 day.
    Q_INVOKABLE void pickPreset(int code);
    // Custom with the current number of days.
    Q_INVOKABLE void pickCustom();
    // Custom with one day less or more, within 1 and 365.
    Q_INVOKABLE void minus();
    Q_INVOKABLE void plus();

Q_SIGNALS:
    void changed();

private:
    void set(NoSpeakChoice choice);

    NoSpeakChoice m_choice;
    bool m_muted = false;
};

} // namespace vt
