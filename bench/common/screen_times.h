#pragma once

// What the screen benchmarks share: each run's wall time and the process's CPU time over it,
// with the platform's wait before a frame taken out, so both say what the screen's work costs.

#include "../store_common/store_bench.h"
#include "cpu_clock.h"

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace vt::bench {

// The platform waits 5 ms before each frame asked for, from when it was asked: with that wait
// a run of a few frames times mostly the wait (about 11 ms), and a cheap screen and a costly
// one read alike. Called before the application is made.
inline void noFrameWait()
{
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
}

// The mean CPU seconds of each named run, beside seconds()' wall times.
inline std::map<std::string, double>& cpuSeconds()
{
    static std::map<std::string, double> s;
    return s;
}

// One run's wall and CPU time, from its construction.
class RunTimer {
public:
    [[nodiscard]] double wall() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_wall).count();
    }
    [[nodiscard]] double cpu() const { return processCpuSeconds() - m_cpu; }

private:
    std::chrono::steady_clock::time_point m_wall = std::chrono::steady_clock::now();
    double m_cpu = processCpuSeconds();
};

// The runs of one benchmark, kept as their means under a name.
class RunTotals {
public:
    // Adds a run that ends now; its wall seconds.
    double add(const RunTimer& run)
    {
        const double wall = run.wall();
        m_cpu += run.cpu();
        m_wall += wall;
        ++m_runs;
        return wall;
    }
    void keepAs(const std::string& name) const
    {
        if (m_runs > 0) {
            seconds()[name] = m_wall / m_runs;
            cpuSeconds()[name] = m_cpu / m_runs;
        }
    }

private:
    double m_wall = 0;
    double m_cpu = 0;
    int m_runs = 0;
};

// The ratio by wall time, then by CPU time with both sides' milliseconds.
inline void printTimes(const char* label, const std::string& numerator,
    const std::string& denominator, const char* goal)
{
    printRatio(label, numerator, denominator, goal);
    const auto& wall = seconds();
    const auto& cpu = cpuSeconds();
    if (!cpu.count(numerator) || !cpu.count(denominator) || cpu.at(denominator) <= 0) {
        return;
    }
    std::printf("RATIO %s, CPU time: %.3f (%s %.2f against %s %.2f ms of CPU; %.2f against "
                "%.2f ms wall)\n",
        label, cpu.at(numerator) / cpu.at(denominator), numerator.c_str(), cpu.at(numerator) * 1e3,
        denominator.c_str(), cpu.at(denominator) * 1e3, wall.at(numerator) * 1e3,
        wall.at(denominator) * 1e3);
}

} // namespace vt::bench
