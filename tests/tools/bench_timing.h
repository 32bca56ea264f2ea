// Timing for the desk tools' benchmarks: medians of runs, and two jobs timed in turn so that
// both see the machine in the same state (a busy host slows whatever runs while it is busy).
#pragma once

#include <QElapsedTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace bench {

inline double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double msOf(const std::function<void()>& job)
{
    QElapsedTimer clock;
    clock.start();
    job();
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

// Median time of `runs` runs of `job`, in ms.
inline double medianMs(int runs, const std::function<void()>& job)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) ms.push_back(msOf(job));
    return medianOf(ms);
}

struct SideBySide {
    double first;   // median ms
    double second;  // median ms
};

// `first` and `second` run in turn, `rounds` times each.
inline SideBySide medianMsInTurn(int rounds, const std::function<void()>& first, const std::function<void()>& second)
{
    std::vector<double> a, b;
    for (int i = 0; i < rounds; ++i) {
        a.push_back(msOf(first));
        b.push_back(msOf(second));
    }
    return {medianOf(a), medianOf(b)};
}

}  // namespace bench
