#include "tools/common/waits.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace tools {

namespace {

// Passes of `pumps` event rounds until done() or the deadline. Instead of spinning, an idle
// pass sleeps in the event loop; a precise timer wakes it at the deadline.
void passUntil(int ms, int pumps, const std::function<bool()>& done)
{
    QElapsedTimer clock;
    clock.start();
    QTimer deadline;  // started only when a pass has to sleep
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    for (;;) {
        for (int i = 0; i < pumps; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
        const qint64 elapsed = clock.elapsed();
        if ((done && done()) || elapsed >= ms) return;
        if (!deadline.isActive()) deadline.start(static_cast<int>(ms - elapsed));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

}  // namespace

void waitForReply(int ms, const std::function<bool()>& arrived, int pumpsPerPass)
{
    passUntil(ms, pumpsPerPass < 1 ? 1 : pumpsPerPass, arrived);
}

void pauseFor(int ms)
{
    passUntil(ms, 1, nullptr);
}

void repeatWhileTicked(const std::function<bool()>& ticked, std::span<const RepeatStep> steps)
{
    while (ticked()) {
        for (const RepeatStep& step : steps) {
            step.operation();
            step.wait();
        }
    }
}

}  // namespace tools
