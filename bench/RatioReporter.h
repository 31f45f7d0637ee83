#pragma once

// A console reporter that keeps every run's time (and its "bytes" counter), so that a benchmark
// set beside a peer can print ours / theirs after the table.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace pellar {

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name();
            m_time[name] = run.GetAdjustedRealTime();
            if (run.counters.count("bytes"))
                m_bytes[name] = run.counters.at("bytes");
        }
        ConsoleReporter::ReportRuns(runs);
    }

    /// Time of run a over run b; 0 when either did not run.
    double timeRatio(const char *a, const char *b) const { return ratio(m_time, a, b); }
    /// The "bytes" counter of run a over run b; 0 when either lacks it.
    double bytesRatio(const char *a, const char *b) const { return ratio(m_bytes, a, b); }

private:
    static double ratio(const std::map<std::string, double> &m, const char *a, const char *b)
    {
        const auto x = m.find(a), y = m.find(b);
        return x != m.end() && y != m.end() && y->second > 0 ? x->second / y->second : 0.0;
    }

    std::map<std::string, double> m_time;
    std::map<std::string, double> m_bytes;
};

} // namespace pellar
