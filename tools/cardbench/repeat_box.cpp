/*
 * Turns a check box into a repeat loop: while the box is ticked, its own click handler clicks the
 * given buttons in turn and waits after each one.
 */
#include "tools/cardbench/repeat_box.h"

#include "tools/cardbench/workbench.h"
#include "tools/common/waits.h"

namespace cardbench {

LoopWaitMs loopWaitPlus(Workbench& workbench, int offsetMs)
{
    // The workbench's loop wait is read at each call, so a changed value applies from the next
    // pass. This source always yields a value.
    return [&workbench, offsetMs]() -> std::optional<int> { return workbench.loopWaitMs() + offsetMs; };
}

void connectRepeatLoop(Workbench& workbench, QCheckBox* box, std::vector<QAbstractButton*> buttons, LoopWait wait,
                       LoopWaitMs waitMs)
{
    QObject::connect(box, &QCheckBox::clicked, box, [&workbench, box, buttons, wait, waitMs] {
        // Set by a step whose wait source yields nothing, and the loop test below then stops the
        // loop. The steps run only inside repeatWhileTicked, while this local still exists.
        bool waitUnreadable = false;
        std::vector<tools::RepeatStep> steps;
        for (QAbstractButton* button : buttons) {
            steps.push_back({[button] { button->click(); },
                             [&workbench, &waitUnreadable, wait, waitMs] {
                                 const std::optional<int> ms = waitMs();
                                 if (!ms) {
                                     waitUnreadable = true;
                                     return;
                                 }
                                 if (wait == LoopWait::Full) workbench.delayy(*ms);
                                 else workbench.delay(*ms);
                             }});
        }
        tools::repeatWhileTicked(
            [&] { return box->isChecked() && !waitUnreadable && !workbench.loopsEnded(); }, steps);
    });
}

}  // namespace cardbench
