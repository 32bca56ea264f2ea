// Page 2 (TabSheet2, "S50/S70"): MIFARE Classic block and value operations, the card
// number, halt, four repeat loops and the choice of the device address 10 or 11.
#pragma once

#include <QWidget>

namespace cardbench {

class Workbench;

class ClassicPage : public QWidget {
    Q_OBJECT
public:
    ClassicPage(Workbench& workbench, QWidget* parent);

private:
    Workbench& workbench_;
};

}  // namespace cardbench
