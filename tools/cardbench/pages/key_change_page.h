// Page 0 (TabSheet1, "修改卡密码设置"): rewrites the sector trailers of up to sixteen
// MIFARE Classic sectors in one pass, authenticating with the card's current key.
#pragma once

#include <QWidget>

#include <array>

class QCheckBox;
class QLineEdit;
class QRadioButton;

namespace cardbench {

class Workbench;

class KeyChangePage : public QWidget {
    Q_OBJECT
public:
    KeyChangePage(Workbench& workbench, QWidget* parent);

    // Button24Click: for each ticked sector in turn, write its trailer; then the closing line.
    void runPass();
    // section0write ... section15write.
    void writeSector(int sector);

private:
    struct SectorRow {
        QCheckBox* box;
        QLineEdit* keyA;
        QLineEdit* access;
        QLineEdit* keyB;
    };

    Workbench& workbench_;
    std::array<SectorRow, 16> rows_{};
    QLineEdit* currentKeyA_;
    QLineEdit* currentKeyB_;
    QRadioButton* useKeyA_;
    QRadioButton* useKeyB_;
};

}  // namespace cardbench
