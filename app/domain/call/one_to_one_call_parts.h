#pragma once

// What the one-to-one call controller's source files share, and nothing else includes.
#include "data/media/call_media_engine.h"

#include <QString>

#include <exception>

namespace vt::call_detail {

// The log tag of the call's lines.
inline const QString kTag = QStringLiteral("[通话]");

// A media failure's own text form, else the exception's text.
inline QString errorText(const std::exception& e)
{
    if (const auto* media = dynamic_cast<const CallMediaException*>(&e)) {
        return media->toString();
    }
    return QString::fromUtf8(e.what());
}

} // namespace vt::call_detail
