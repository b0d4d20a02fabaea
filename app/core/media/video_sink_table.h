#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

namespace vt {

// Which sink takes the pictures of each remote video track, by the track's mid. The sinks are
// QVideoSinks passed as QObjects, so a layer that only hands them on never maps Qt
// Multimedia. A layer keeps one so that what it builds anew beneath itself gets every sink
// again; a sink that is destroyed drops out. Header only: the call media module, which links
// none of the app's code, keeps one too.
class VideoSinkTable {
public:
    // Keeps `sink` for `mid`, or forgets the mid's sink when `sink` is none. False for an
    // empty mid, which names no track: there is nothing to pass on then.
    bool set(const QString& mid, QObject* sink)
    {
        if (mid.isEmpty()) {
            return false;
        }
        if (sink) {
            m_sinks.insert(mid, sink);
        } else {
            m_sinks.remove(mid);
        }
        return true;
    }

    // The mid's sink, or none.
    [[nodiscard]] QObject* sink(const QString& mid) const { return m_sinks.value(mid).data(); }

    // Gives every live sink to `to` (anything with setVideoSink(mid, sink)).
    template <typename Target> void handOn(Target& to) const
    {
        for (auto it = m_sinks.cbegin(); it != m_sinks.cend(); ++it) {
            if (it.value()) {
                to.setVideoSink(it.key(), it.value().data());
            }
        }
    }

    void clear() { m_sinks.clear(); }

private:
    QHash<QString, QPointer<QObject>> m_sinks;
};

} // namespace vt
