// The ISO 14443 B and resident ID card page (TabSheet5): request, attrib, reset, the raw
// transfer to the card, the ID card number and file number; the form carries it with its tab
// hidden.
#pragma once

#include <QWidget>

class QLineEdit;

namespace cardbench {

class Workbench;

class TypeBPage : public QWidget {
    Q_OBJECT
public:
    TypeBPage(Workbench& workbench, QWidget* parent);

private:
    // Button36Click: command 0D with a count byte and the bytes of Edit77, its own report.
    void transferRaw();

    Workbench& workbench_;
    QLineEdit* cardId_;    // Edit76
    QLineEdit* rawData_;   // Edit77
};

}  // namespace cardbench
