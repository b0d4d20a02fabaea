/*
 * Holds the mute sheet's choice; the pick and step methods all pass through set.
 */
#include "features/group_members/no_speak_sheet_state.h"

namespace vt {

NoSpeakSheetState::NoSpeakSheetState(int muteDays, bool muted, QObject* parent)
    : QObject(parent)
    , m_choice(
          NoSpeakChoice::custom(muteDays == 0 ? 1 : NoSpeakChoice::custom(muteDays).clampedDays()))
    , m_muted(muted)
{
}

void NoSpeakSheetState::pickPreset(int code)
{
    set(NoSpeakChoice::preset(code));
}

void NoSpeakSheetState::pickCustom()
{
    set(NoSpeakChoice::custom(m_choice.clampedDays()));
}

// The inner custom choice exists only to clamp the number: from 1 day, 0 is brought back to 1.
void NoSpeakSheetState::minus()
{
    set(NoSpeakChoice::custom(NoSpeakChoice::custom(m_choice.days - 1).clampedDays()));
}

void NoSpeakSheetState::plus()
{
    set(NoSpeakChoice::custom(NoSpeakChoice::custom(m_choice.days + 1).clampedDays()));
}

void NoSpeakSheetState::set(NoSpeakChoice choice)
{
    // Picking the same choice again emits nothing, for instance plus at 365.
    if (!(choice == m_choice)) {
        m_choice = choice;
        Q_EMIT changed();
    }
}

} // namespace vt
