// The group boxes that page 0 carries but the form does not show: the serial panel
// (GroupBox1, with the address combo setadd whose text every frame carries), the raw-frame
// area (GroupBox5) and the mode radios (GroupBox4: read/write, USB data debug, card auto-detect).
#pragma once

#include <QWidget>

namespace cardbench {

class Workbench;

class SerialPanel : public QWidget {
    Q_OBJECT
public:
    SerialPanel(Workbench& workbench, QWidget* parent);
};

}  // namespace cardbench
