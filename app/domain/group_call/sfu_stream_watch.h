#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vt {

// Tells which video mids have shown no new frame for a while.
class SfuStreamWatch {
public:
    static constexpr qint64 kFrozenMs = 8000;

    // `counters`: frames received so far by mid, in order. The frozen mids: first those of the
    // counters whose count stood still, then remembered mids missing from the counters.
    QStringList tick(const QList<QPair<QString, qint64>>& counters, qint64 nowMs);
    // Forgets every mid not in `mids`.
    void keep(const QStringList& mids);
    void forget(const QString& mid);
    void reset();

private:
    struct Seen {
        QString mid;
        qint64 count = 0;
        qint64 changedAtMs = 0;
    };
    QList<Seen> m_seen; // in the order first seen
};

} // namespace vt
