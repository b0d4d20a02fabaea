#pragma once

#include <QtCore/qglobal.h>

// Marks what the app library exports to the host (the entry and the channel types).
#if defined(VANTORELL_APP_LIBRARY)
#define VANTORELL_APP_EXPORT Q_DECL_EXPORT
#else
#define VANTORELL_APP_EXPORT Q_DECL_IMPORT
#endif
