/*
 * Builds the sector-key page: sixteen rows of new KEYA, access-byte and KEYB edits, each row with
 * a check box, plus the card's current keys and a choice between Key A and Key B. Set runs
 * runPass, which visits the ticked sectors in ascending order and writes each one's trailer block
 * through the Workbench. Each write is refused before it is sent if its fields fail
 * unsafeTrailerFields or the Workbench's trailer write check. The repeat box reruns Set with a
 * fixed pause, and the "read" button is laid out but never connected.
 */
#include "tools/cardbench/pages/key_change_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/serial_panel.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/presets.h"
#include "tools/common/trailer_guard.h"

#include "protocol/mifare_classic.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <tuple>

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

// Indexed by sector number; rows_[n] holds the widgets built from entry n.
constexpr SectorControls kSectors[16] = {
    {.box = "CheckBox16", .keyA = "Edit23", .access = "Edit25", .keyB = "Edit24"},
    {.box = "CheckBox17", .keyA = "Edit26", .access = "Edit27", .keyB = "Edit29"},
    {.box = "CheckBox18", .keyA = "Edit37", .access = "Edit35", .keyB = "Edit39"},
    {.box = "CheckBox19", .keyA = "Edit40", .access = "Edit42", .keyB = "Edit44"},
    {.box = "CheckBox20", .keyA = "Edit45", .access = "Edit46", .keyB = "Edit47"},
    {.box = "CheckBox21", .keyA = "Edit51", .access = "Edit52", .keyB = "Edit53"},
    {.box = "CheckBox22", .keyA = "Edit54", .access = "Edit60", .keyB = "Edit61"},
    {.box = "CheckBox23", .keyA = "Edit62", .access = "Edit63", .keyB = "Edit64"},
    {.box = "CheckBox24", .keyA = "Edit65", .access = "Edit66", .keyB = "Edit67"},
    {.box = "CheckBox25", .keyA = "Edit68", .access = "Edit69", .keyB = "Edit70"},
    {.box = "CheckBox26", .keyA = "Edit71", .access = "Edit72", .keyB = "Edit73"},
    {.box = "CheckBox27", .keyA = "Edit74", .access = "Edit75", .keyB = "Edit78"},
    {.box = "CheckBox28", .keyA = "Edit79", .access = "Edit80", .keyB = "Edit81"},
    {.box = "CheckBox29", .keyA = "Edit82", .access = "Edit83", .keyB = "Edit84"},
    {.box = "CheckBox30", .keyA = "Edit85", .access = "Edit86", .keyB = "Edit87"},
    {.box = "CheckBox31", .keyA = "Edit88", .access = "Edit89", .keyB = "Edit90"},
};

using tools::kTransportAccessBytes;
using tools::kTransportKey;
constexpr int kWriteWaitMs = 500;
// Fixed wait between the repeat loop's passes, returned unchanged on every pass.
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
        // The captions are numbered from 0, the same as the sector passed to writeSector.
        const QByteArray caption = QStringLiteral("第%1扇区密码：     ").arg(n).toUtf8();
        grid->addWidget(label(sectors, caption.constData()), n + 1, 0);
        row.keyA = edit(sectors, names.keyA, kTransportKey);
        row.access = edit(sectors, names.access, kTransportAccessBytes);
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
    // radioPair returns the pair, which std::tie unpacks into the two members.
    std::tie(useKeyA_, useKeyB_) = radioPair(card, "RadioButton6", "Key A", "RadioButton5", "Key B");
    cardGrid->addWidget(useKeyA_->parentWidget(), 0, 3);
    QPushButton* set = button(card, "Button24", "设置");
    QPushButton* read = button(card, "Button25", "读取");  // has no action
    QCheckBox* repeat = checkBox(card, "CheckBox32", "连续写        ");
    cardGrid->addWidget(set, 1, 3);
    cardGrid->addWidget(read, 1, 4);
    cardGrid->addWidget(repeat, 0, 4);
    layout->addWidget(card);

    // Built with the Workbench and hidden; this page never shows it.
    auto* hidden = new SerialPanel(workbench, this);
    hidden->hide();
    layout->addStretch();

    // On each click every sector box takes the state of the select-all box.
    connect(selectAll, &QCheckBox::clicked, this, [this, selectAll] {
        for (SectorRow& row : rows_) row.box->setChecked(selectAll->isChecked());
    });
    connect(set, &QPushButton::clicked, this, &KeyChangePage::runPass);
    connectRepeatLoop(workbench_, repeat, {set}, LoopWait::Full, [] { return std::optional<int>(kRepeatPauseMs); });
}

// Each ticked sector is written in turn, and the completion line is logged after every run call
// has returned, whatever their outcomes.
void KeyChangePage::runPass()
{
    for (int n = 0; n < 16; ++n) {
        if (rows_[n].box->isChecked()) writeSector(n);
    }
    workbench_.log(text("修改卡密码已经完成\r\n"));
}

// If neither key radio is checked, mode and key stay empty. The radios are exclusive, so only one
// branch sets them.
void KeyChangePage::writeSector(int n)
{
    const SectorRow& row = rows_[n];
    // Any card in the field, with the key chosen; the "$" goes the way of every non-digit.
    QString mode, key;
    if (useKeyA_->isChecked()) {
        mode = QLatin1Char('$') + tools::byteText(reader::mifare_mode::make(true, false));
        key = currentKeyA_->text();
    }
    if (useKeyB_->isChecked()) {
        mode = QLatin1Char('$') + tools::byteText(reader::mifare_mode::make(true, true));
        key = currentKeyB_->text();
    }
    const QString keyA = row.keyA->text(), access = row.access->text(), keyB = row.keyB->text();
    // The trailer block number is written as two upper-case hex digits, so 7 gives "07" and 63
    // gives "3F".
    const QString block = QStringLiteral("%1").arg(reader::classic::trailerOfSector(n), 2, 16, QLatin1Char('0'));

    const QString oneBlock = QStringLiteral("01");
    // The MF_Write byte, the mode, a count of one block, the trailer block and the current key,
    // then the new KEYA, access bytes and KEYB as the block's data.
    const QString command = tools::commandText(reader::Command::MF_Write) + mode + oneBlock + block + key +
                            keyA + access + keyB;

    Operation write;
    // The text is fixed when writeSector runs, so editing the fields afterwards does not change
    // the frame.
    write.command = [command] { return command; };
    write.waitMs = kWriteWaitMs;
    write.success = text("扇区%1密码修改成功   ").arg(n);
    write.failure = text("扇区%1读卡失败   ").arg(n);
    write.blankLineAfterSuccess = false;
    // Field faults are checked first, and a Length fault gets its own refusal line. Only fields
    // that pass go on to the Workbench's check of the whole command.
    write.refusal = [=, this]() -> std::optional<QString> {
        if (auto fault = tools::unsafeTrailerFields(keyA.toStdString(), access.toStdString(), keyB.toStdString()))
            return Workbench::trailerRefusalLine(n, *fault == tools::TrailerFault::Kind::Length);
        return workbench_.trailerWriteRefusal(command);
    };
    workbench_.run(write);
}

}  // namespace cardbench
