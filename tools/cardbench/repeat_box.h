// RepeatLoop: the repeat check boxes of every page run their buttons again and again inside
// the box's own click handler, until a test finds the box unticked.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>

#include <functional>
#include <optional>
#include <vector>

namespace cardbench {

class Workbench;

// How a pass waits after each click: Delay (ends as soon as a reply text is there) or
// Delayy (always the whole time).
enum class LoopWait { UntilReply, Full };

// The wait of a pass in ms, read anew in every pass; nothing ends the loop (a wait text that
// is no whole number), leaving the box ticked.
using LoopWaitMs = std::function<std::optional<int>()>;

// The usual wait: the loop wait time (Edit22) plus a fixed offset.
LoopWaitMs loopWaitPlus(Workbench& workbench, int offsetMs);

// A click that leaves `box` ticked clicks each button in turn (its whole handler runs, as on a
// user's click) and waits after it, until the box is found unticked or the window closes.
void connectRepeatLoop(Workbench& workbench, QCheckBox* box, std::vector<QAbstractButton*> buttons, LoopWait wait,
                       LoopWaitMs waitMs);

}  // namespace cardbench
