// The ISO 14443 B and resident ID card page (TabSheet5); the form carries it with its tab hidden.
#pragma once

#include <QWidget>

namespace cardbench {

class Workbench;

class TypeBPage : public QWidget {
    Q_OBJECT
public:
    TypeBPage(Workbench& workbench, QWidget* parent);
};

}  // namespace cardbench
