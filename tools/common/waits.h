// Waits that keep the window alive: the GUI thread handles clicks, timers and repaints
// while a handler waits for a reply or pauses.
#pragma once

#include <functional>
#include <span>

namespace tools {

// Delay: passes until `arrived()` is true or `ms` have passed; each pass handles pending
// events `pumpsPerPass` times (the workbench four, the key tool once), then tests. At least one
// pass runs. Between passes the thread sleeps until the next event or the deadline.
void waitForReply(int ms, const std::function<bool()>& arrived, int pumpsPerPass);

// Delayy: handles events until `ms` have passed; at least one pass runs.
void pauseFor(int ms);

// RepeatLoop: while the box is ticked, run each step (an operation, then its wait) in turn.
// The steps' waits handle events, which is how an untick ends the loop.
struct RepeatStep {
    std::function<void()> operation;
    std::function<void()> wait;
};
void repeatWhileTicked(const std::function<bool()>& ticked, std::span<const RepeatStep> steps);

}  // namespace tools
