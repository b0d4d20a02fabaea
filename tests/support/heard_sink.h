#pragma once

// A sound output that tests read: the GStreamer sink "vtheardsink", which a test names as the
// client's audio sink (VANTORELL_AUDIO_SINK). It plays nothing; every instance counts, under
// its element name, the buffers it was given and those loud enough to be heard.
#include <QString>
#include <QStringList>

namespace vt::test {

struct HeardCount {
    qint64 buffers = 0;
    qint64 loud = 0; // root mean square of at least kHeardLevel
};

class HeardSinks {
public:
    static constexpr const char* kFactory = "vtheardsink";
    static constexpr double kHeardLevel = 0.02;

    // Initialises GStreamer if needed and registers the sink once; false when it cannot.
    static bool install();
    // What the sinks of that element name were given so far.
    [[nodiscard]] static HeardCount of(const QString& name);
    // The element names of every sink that was given sound so far.
    [[nodiscard]] static QStringList names();
};

} // namespace vt::test
