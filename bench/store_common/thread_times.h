#pragma once

// Where a run's wall time goes across the process's threads: each thread's time on a core and
// its time waiting for one, read from /proc (Linux), summed by thread name over the runs. A
// pipeline whose threads are mostly neither is waiting on one another.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace vt::bench {

class ThreadTimes {
public:
    // Time on a core and waiting for one, in nanoseconds, of each thread now (by thread id).
    struct Sample {
        std::string name;
        long long ran = 0;
        long long queued = 0;
    };
    using Snapshot = std::map<long long, Sample>;

    static Snapshot now()
    {
        Snapshot out;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
            QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
            if (!comm.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly)) {
                continue; // ended meanwhile
            }
            Sample s;
            s.name = comm.readAll().trimmed().toStdString();
            const QList<QByteArray> fields = stat.readAll().trimmed().split(' ');
            s.ran = fields.value(0).toLongLong();
            s.queued = fields.value(1).toLongLong();
            out[tid.toLongLong()] = s;
        }
        return out;
    }

    // Adds what each thread did between two snapshots.
    void add(const Snapshot& before, const Snapshot& after)
    {
        ++m_runs;
        std::map<std::string, int> seen;
        for (const auto& [tid, s] : after) {
            const auto was = before.find(tid);
            const long long ran = s.ran - (was == before.end() ? 0 : was->second.ran);
            const long long queued = s.queued - (was == before.end() ? 0 : was->second.queued);
            if (ran <= 0 && queued <= 0) {
                continue;
            }
            Total& t = m_totals[s.name];
            t.ran += ran;
            t.queued += queued;
            ++seen[s.name];
        }
        for (const auto& [name, n] : seen) {
            m_totals[name].threads = std::max(m_totals[name].threads, n);
        }
    }

    // One line per thread name: mean milliseconds per run on a core and waiting for one.
    void print(const char* label, double wallSeconds) const
    {
        if (m_runs == 0) {
            return;
        }
        std::printf("THREADS %s (wall %.1f ms a run):\n", label, wallSeconds * 1e3);
        for (const auto& [name, t] : m_totals) {
            std::printf("THREADS   %-16s x%d  on a core %7.1f ms  waiting for one %6.1f ms\n",
                name.c_str(), t.threads, double(t.ran) / 1e6 / m_runs,
                double(t.queued) / 1e6 / m_runs);
        }
    }

private:
    struct Total {
        long long ran = 0;
        long long queued = 0;
        int threads = 0;
    };
    std::map<std::string, Total> m_totals;
    int m_runs = 0;
};

} // namespace vt::bench
