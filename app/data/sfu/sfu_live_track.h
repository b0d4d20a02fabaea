#pragma once

#include <QObject>
#include <QString>

namespace vt {

// A local track of the group call: what to capture (a GStreamer source description), its
// kind and whether it is enabled. The connections that send it follow its enabled flag.
class SfuLiveTrack : public QObject {
    Q_OBJECT
public:
    SfuLiveTrack(QString id, QString kind, QString launch, QObject* parent = nullptr)
        : QObject(parent)
        , m_id(std::move(id))
        , m_kind(std::move(kind))
        , m_launch(std::move(launch))
    {
    }

    [[nodiscard]] const QString& id() const { return m_id; }
    [[nodiscard]] const QString& kind() const { return m_kind; }
    [[nodiscard]] const QString& launch() const { return m_launch; }
    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled)
    {
        if (m_enabled != enabled) {
            m_enabled = enabled;
            Q_EMIT enabledChanged(enabled);
        }
    }
    // Capture ends: no connection sends it any more.
    void stop()
    {
        if (!m_stopped) {
            m_stopped = true;
            Q_EMIT stopped();
        }
    }
    [[nodiscard]] bool isStopped() const { return m_stopped; }

Q_SIGNALS:
    void enabledChanged(bool enabled);
    void stopped();

private:
    QString m_id;
    QString m_kind;
    QString m_launch;
    bool m_enabled = true;
    bool m_stopped = false;
};

} // namespace vt
