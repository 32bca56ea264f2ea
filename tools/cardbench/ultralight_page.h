// The MIFARE Ultralight page (TabSheet3); the form carries it with its tab hidden.
#pragma once

#include <QWidget>

namespace cardbench {

class Workbench;

class UltralightPage : public QWidget {
    Q_OBJECT
public:
    UltralightPage(Workbench& workbench, QWidget* parent);
};

}  // namespace cardbench
