// The ISO 15693 page (TabSheet6); the form carries it with its tab hidden.
#pragma once

#include <QWidget>

namespace cardbench {

class Workbench;

class Iso15693Page : public QWidget {
    Q_OBJECT
public:
    Iso15693Page(Workbench& workbench, QWidget* parent);
};

}  // namespace cardbench
