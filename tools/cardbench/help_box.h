// The help box (Form2): one panel with one line of large type.
#pragma once

#include <QDialog>

namespace cardbench {

class HelpBox : public QDialog {
    Q_OBJECT
public:
    explicit HelpBox(QWidget* parent = nullptr);
};

}  // namespace cardbench
