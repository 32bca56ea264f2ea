// Page 1 (TabSheet4, "系统命令"): the reader's own commands (address, baud rate, serial
// number, LED, LED-R, buzzer, read mode) and the loop wait time Edit22 of the repeat loops.
#pragma once

#include <QWidget>

namespace cardbench {

class Workbench;

class SystemPage : public QWidget {
    Q_OBJECT
public:
    SystemPage(Workbench& workbench, QWidget* parent);
};

}  // namespace cardbench
