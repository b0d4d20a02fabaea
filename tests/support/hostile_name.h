#pragma once

// A name as a hostile peer chooses it: a right-to-left override that makes "gnp.exe" read
// "exe.png", and 100 000 characters that would cover a whole window and its buttons.
#include <QString>

namespace vt::test {

inline QString hostileName()
{
    return QStringLiteral("Mallory \u202Egnp.exe") + QString(100'000, u'x');
}

// The same name as every screen shows it: the override gone, cut after 64 characters.
inline QString hostileNameShown()
{
    return QStringLiteral("Mallory gnp.exe") + QString(64 - 15, u'x') + QStringLiteral("…");
}

} // namespace vt::test
