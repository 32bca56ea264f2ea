#include "tools/cardbench/pages/key_change_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/serial_panel.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/trailer_guard.h"

#include "protocol/mifare_classic.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

namespace {

// The sixteen sector rows: check box, KEYA, access and KEYB edits.
struct SectorControls {
    const char* box;
    const char* keyA;
    const char* access;
    const char* keyB;
};

constexpr SectorControls kSectors[16] = {
    {"CheckBox16", "Edit23", "Edit25", "Edit24"}, {"CheckBox17", "Edit26", "Edit27", "Edit29"},
    {"CheckBox18", "Edit37", "Edit35", "Edit39"}, {"CheckBox19", "Edit40", "Edit42", "Edit44"},
    {"CheckBox20", "Edit45", "Edit46", "Edit47"}, {"CheckBox21", "Edit51", "Edit52", "Edit53"},
    {"CheckBox22", "Edit54", "Edit60", "Edit61"}, {"CheckBox23", "Edit62", "Edit63", "Edit64"},
    {"CheckBox24", "Edit65", "Edit66", "Edit67"}, {"CheckBox25", "Edit68", "Edit69", "Edit70"},
    {"CheckBox26", "Edit71", "Edit72", "Edit73"}, {"CheckBox27", "Edit74", "Edit75", "Edit78"},
    {"CheckBox28", "Edit79", "Edit80", "Edit81"}, {"CheckBox29", "Edit82", "Edit83", "Edit84"},
    {"CheckBox30", "Edit85", "Edit86", "Edit87"}, {"CheckBox31", "Edit88", "Edit89", "Edit90"},
};

constexpr const char* kTransportKey = "FF FF FF FF FF FF";
constexpr const char* kTransportAccess = "FF 07 80 69";
constexpr int kWriteWaitMs = 500;
constexpr int kRepeatPauseMs = 20;

}  // namespace

KeyChangePage::KeyChangePage(Workbench& workbench, QWidget* parent) : QWidget(parent), workbench_(workbench)
{
    setObjectName(QStringLiteral("TabSheet1"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);

    QGroupBox* sectors = group(this, "GroupBox27", " 输出格式设置 ");
    auto* grid = new QGridLayout(sectors);
    grid->setVerticalSpacing(1);
    grid->addWidget(label(sectors, "KEYA"), 0, 1, Qt::AlignHCenter);
    grid->addWidget(label(sectors, "控制字节"), 0, 2, Qt::AlignHCenter);
    grid->addWidget(label(sectors, "KEYB"), 0, 3, Qt::AlignHCenter);
    QCheckBox* selectAll = checkBox(sectors, "CheckBox15", "全选");
    grid->addWidget(selectAll, 0, 4);
    for (int n = 0; n < 16; ++n) {
        const SectorControls& names = kSectors[n];
        SectorRow& row = rows_[n];
        const QByteArray caption = QStringLiteral("第%1扇区密码：     ").arg(n).toUtf8();
        grid->addWidget(label(sectors, caption.constData()), n + 1, 0);
        row.keyA = edit(sectors, names.keyA, kTransportKey);
        row.access = edit(sectors, names.access, kTransportAccess);
        row.keyB = edit(sectors, names.keyB, kTransportKey);
        row.box = checkBox(sectors, names.box, QStringLiteral("%1扇区").arg(n).toUtf8().constData());
        row.access->setFixedWidth(80);
        grid->addWidget(row.keyA, n + 1, 1);
        grid->addWidget(row.access, n + 1, 2);
        grid->addWidget(row.keyB, n + 1, 3);
        grid->addWidget(row.box, n + 1, 4);
    }
    layout->addWidget(sectors);

    QGroupBox* card = group(this, "GroupBox28", "卡操作");
    auto* cardGrid = new QGridLayout(card);
    cardGrid->addWidget(label(card, "卡片原始密码：     "), 0, 0, 2, 1);
    cardGrid->addWidget(label(card, "KEYA"), 0, 1);
    currentKeyA_ = edit(card, "Edit91", kTransportKey);
    cardGrid->addWidget(currentKeyA_, 0, 2);
    cardGrid->addWidget(label(card, "KEYB"), 1, 1);
    currentKeyB_ = edit(card, "Edit93", kTransportKey);
    cardGrid->addWidget(currentKeyB_, 1, 2);
    auto* keyChoice = new QWidget(card);  // the radios' own group: exactly one is chosen
    auto* keyChoiceRow = new QHBoxLayout(keyChoice);
    keyChoiceRow->setContentsMargins(0, 0, 0, 0);
    useKeyA_ = radio(keyChoice, "RadioButton6", "Key A", true);
    useKeyB_ = radio(keyChoice, "RadioButton5", "Key B");
    keyChoiceRow->addWidget(useKeyA_);
    keyChoiceRow->addWidget(useKeyB_);
    cardGrid->addWidget(keyChoice, 0, 3);
    QPushButton* set = button(card, "Button24", "设置");
    QPushButton* read = button(card, "Button25", "读取");  // has no action
    QCheckBox* repeat = checkBox(card, "CheckBox32", "连续写        ");
    cardGrid->addWidget(set, 1, 3);
    cardGrid->addWidget(read, 1, 4);
    cardGrid->addWidget(repeat, 0, 4);
    layout->addWidget(card);

    auto* hidden = new SerialPanel(workbench, this);
    hidden->hide();
    layout->addStretch();

    connect(selectAll, &QCheckBox::clicked, this, [this, selectAll] {
        for (SectorRow& row : rows_) row.box->setChecked(selectAll->isChecked());
    });
    connect(set, &QPushButton::clicked, this, &KeyChangePage::runPass);
    connectRepeatLoop(workbench_, repeat, {set}, LoopWait::Full, [] { return std::optional<int>(kRepeatPauseMs); });
}

void KeyChangePage::runPass()
{
    for (int n = 0; n < 16; ++n) {
        if (rows_[n].box->isChecked()) writeSector(n);
    }
    workbench_.log(text("修改卡密码已经完成\r\n"));
}

void KeyChangePage::writeSector(int n)
{
    const SectorRow& row = rows_[n];
    QString mode, key;
    if (useKeyA_->isChecked()) {
        mode = QStringLiteral("$01");
        key = currentKeyA_->text();
    }
    if (useKeyB_->isChecked()) {
        mode = QStringLiteral("$03");
        key = currentKeyB_->text();
    }
    const QString keyA = row.keyA->text(), access = row.access->text(), keyB = row.keyB->text();
    const QString block = QStringLiteral("%1").arg(reader::classic::trailerOfSector(n), 2, 16, QLatin1Char('0'));

    const QString command = QStringLiteral("21") + mode + QStringLiteral("01") + block + key + keyA + access + keyB;

    Operation write;
    write.command = [command] { return command; };
    write.waitMs = kWriteWaitMs;
    write.success = text("扇区%1密码修改成功   ").arg(n);
    write.failure = text("扇区%1读卡失败   ").arg(n);
    write.blankLineAfterSuccess = false;
    write.refusal = [=, this]() -> std::optional<QString> {
        if (auto fault = tools::unsafeTrailerFields(keyA.toStdString(), access.toStdString(), keyB.toStdString()))
            return Workbench::trailerRefusalLine(n, *fault == tools::TrailerFault::Kind::Length);
        return workbench_.trailerWriteRefusal(command);
    };
    workbench_.run(write);
}

}  // namespace cardbench
