/*
 * Builds the ISO 15693 page: an inventory button at the top, then a pair of grid lines for each
 * entry returned by rows(). The first line of each pair holds the button, a flags combo and an
 * optional repeat box, and the second holds that row's edits. A click sends the command byte, the
 * flags byte of the chosen combo item, the fields before the UID, the UID only when that flags
 * byte carries one, and then the fields after it. The Results choice of each row picks its result
 * lines through resultLines. Rows with no data lines close their report with a lone
 * carriage-return line instead.
 */
#include "tools/cardbench/pages/iso15693_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/frame_text.h"
#include "tools/common/presets.h"

#include "protocol/hex_text.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

namespace {

// Wait for every table row; the inventory waits longer, kInventoryWaitMs.
constexpr int kRowWaitMs = 500;
constexpr int kInventoryWaitMs = 1000;
constexpr std::size_t kInventoryRecordBytes = 10;  // 2 bytes, then the UID
// Each inventory record holds 10 bytes, and its UID is the last 8, so record i's UID starts at
// i*10+2 in the data.
constexpr std::size_t kUidBytes = 8;

// The flags combos' items and the Iso15693Flags byte each stands for.
struct FlagsItem {
    const char* item;
    std::uint8_t flags;
};
// The first three items must stay in the order of FlagsStart, because flagsCombo uses that enum as
// the combo index.
constexpr FlagsItem kFlagsItems[] = {{.item = "TI", .flags = reader::iso15693_flags::Option42},
                                     {.item = "Philips", .flags = reader::iso15693_flags::Plain},
                                     {.item = "uid", .flags = reader::iso15693_flags::Addressed},
                                     {.item = "Other", .flags = reader::iso15693_flags::Option52}};
// Inventory: flags 06 (inventory, high data rate), no AFI, no mask.
constexpr const char* kInventoryData = "060000";
// Indexes into kFlagsItems, so the values 0, 1 and 2 select TI, Philips and uid; "Other" has no
// starting entry.
enum FlagsStart { TI, Philips, Uid };

// The label must not be null, because addFields reads its first character to decide whether to add
// a label.
struct Field {
    const char* name;
    const char* label;  // "" for none
    const char* text;
};

// Picks the result lines a row reports; CrLine reports none and ends with a carriage-return line
// instead.
enum class Results { CrLine, Read, Security, SystemInformation };

// One row of the page: the command byte, the flags combo, the fields sent after the flags
// byte, the UID field that the flags 22 add (between `before` and `after`), the report.
struct Iso15693Row {
    // The members with defaults may be left out of the designated initialisers in rows(); by
    // default a row starts on Philips and reports with CrLine.
    const char* button;
    const char* caption;
    reader::Command command;
    const char* flagsCombo;
    FlagsStart flagsAtStart = Philips;
    std::vector<Field> before = {};
    // addFields is called for the UID only when name is set, and the command lambda then gets a
    // null uid.
    Field uid{};  // name nullptr: the row has no UID field
    std::vector<Field> after = {};
    const char* success;
    Results results = Results::CrLine;
    const char* failure;
    const char* repeatBox = nullptr;
    const char* repeatCaption = nullptr;
};

// The lock row has no UID field: with the flags 22 it sends the short command, and the reader
// answers that it cannot take it.
std::vector<Iso15693Row> rows()
{
    using reader::Command;
    // Rebuilt on each call; the constructor calls it once.
    return {
        {.button = "Button38",
         .caption = "卡片读",
         .command = Command::ISO15693_Read,
         .flagsCombo = "ComboBox10",
         .before = {{"Edit14", "起始块  ", "01"}, {"Edit13", "块数量  ", "05"}},
         .uid = {"Edit55", "卡的uid信息    ", ""},
         .success = "操作成功   ",
         .results = Results::Read,
         .failure = "读卡失败   ",
         .repeatBox = "CheckBox6",
         .repeatCaption = "连续读     "},
        {.button = "Button39",
         .caption = "卡片写",
         .command = Command::ISO15693_Write,
         .flagsCombo = "ComboBox11",
         .flagsAtStart = TI,
         .before = {{"Edit48", "起始块  ", "05"}, {"Edit49", "块数量  ", "01"}},
         .uid = {"Edit50", "卡uid  ", ""},
         .after = {{"Edit16", "要写的数据    ", "11 22 33 44"}},
         .success = "写卡操作成功   ",
         .failure = "写卡失败   ",
         .repeatBox = "CheckBox7",
         .repeatCaption = "连续写   "},
        {.button = "Button40",
         .caption = "锁定块",
         .command = Command::ISO15693_Lock,
         .flagsCombo = "ComboBox12",
         .before = {{"Edit18", "要锁的块号           ", "05"}},
         .success = "锁操作成功   ",
         .failure = "锁操作失败   "},
        {.button = "Button42",
         .caption = "选择卡",
         .command = Command::ISO15693_Select,
         .flagsCombo = "ComboBox13",
         .flagsAtStart = Uid,
         .before = {{"Edit19", "卡的uid信息  ", ""}},
         .success = "选择卡操作成功   ",
         .failure = "选择卡操作失败   "},
        {.button = "Button44",
         .caption = "写AFI",
         .command = Command::ISO15693_WriteAFI,
         .flagsCombo = "ComboBox14",
         .before = {{"Edit15", "AFI", "06"}},
         .uid = {"Edit28", "卡uid  ", ""},
         .success = "写AFI操作成功   ",
         .failure = "写AFI操作失败   "},
        {.button = "Button45",
         .caption = "锁定AFI",
         .command = Command::ISO15693_LockAFI,
         .flagsCombo = "ComboBox15",
         .uid = {"Edit32", "卡的uid信息  ", ""},
         .success = "锁定AFI操作成功   ",
         .failure = "锁定AFI操作失败   "},
        {.button = "Button46",
         .caption = "写DSFID",
         .command = Command::ISO15693_WriteDSFID,
         .flagsCombo = "ComboBox16",
         .before = {{"Edit17", "DSFID", "08"}},
         .uid = {"Edit36", "卡uid  ", ""},
         .success = "写DSFID操作成功   ",
         .failure = "写DSFID操作失败   "},
        {.button = "Button47",
         .caption = "锁定DSFID",
         .command = Command::ISO15693_LockDSFID,
         .flagsCombo = "ComboBox17",
         .uid = {"Edit38", "卡的uid信息  ", ""},
         .success = "锁定DSFID操作成功   ",
         .failure = "锁定DSFID操作失败   "},
        {.button = "Button48",
         .caption = "系统信息",
         .command = Command::ISO15693_GetSysInfo,
         .flagsCombo = "ComboBox18",
         .uid = {"Edit41", "卡的uid信息  ", ""},
         .success = "操作成功   ",
         .results = Results::SystemInformation,
         .failure = "操作失败   "},
        {.button = "Button49",
         .caption = "块安全位",
         .command = Command::ISO15693_GetMulSecurity,
         .flagsCombo = "ComboBox19",
         .before = {{"Edit21", "起始块号  ", "00"}, {"Edit20", "数据长度  ", "05"}},
         .uid = {"Edit43", "", ""},
         .success = "操作成功   ",
         .results = Results::Security,
         .failure = "读卡块安全位失败   "},
    };
}

// Byte positions are reply indexes. For system information, bytes 6 to 13 are the 8 UID bytes, and
// the last line runs from byte 16 to the last data byte.
std::vector<ResultLine> resultLines(Results results)
{
    constexpr int last = ResultLine::kLastDataByte;
    switch (results) {
    case Results::Read:
        return {{text("标志位为："), 4, 4, false}, {text("读卡返回数据为："), 5, last, true}};
    case Results::Security:
        return {{text("标志位为："), 4, 4, false}, {text("块安全位状态为："), 5, last, true}};
    case Results::SystemInformation:
        return {{text("  Flags值为： "), 4, 4, false},      {text("  INFO Flags值为： "), 5, 5, false},
                {text("  卡UID值为： "), 6, 13, false},     {text("  DSFID值为： "), 14, 14, false},
                {text("  AFI值为： "), 15, 15, false},      {text("  Other fields值为： "), 16, last, true}};
    case Results::CrLine:
        break;
    }
    // Only CrLine reaches this point, and its report comes from closingCrLine through
    // moreSuccessLines.
    return {};
}

// The success line stands alone; a line holding a single carriage return closes the report.
QStringList closingCrLine() { return {QStringLiteral("\r")}; }

// The flags byte of the combo's item; nothing for an item of none.
std::optional<std::uint8_t> flagsOf(const QComboBox* combo)
{
    // Matches the combo's current text against the item names; a text that matches no item yields
    // nullopt, and then no flags byte is sent.
    for (const FlagsItem& item : kFlagsItems)
        if (combo->currentText() == QLatin1StringView(item.item)) return item.flags;
    return std::nullopt;
}

// Lists every item in kFlagsItems order and selects the row's starting item by index.
QComboBox* flagsCombo(QWidget* parent, const char* name, FlagsStart start)
{
    QStringList items;
    for (const FlagsItem& item : kFlagsItems) items << QString::fromLatin1(item.item);
    QComboBox* combo = dropDownList(parent, name, items);
    combo->setCurrentIndex(start);
    return combo;
}

}  // namespace

// The lambdas capture workbench by reference, so the Workbench has to outlive this page.
Iso15693Page::Iso15693Page(Workbench& workbench, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet6"));
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    int line = 0;
    // A thin panel across all four columns; it also moves line on to the next grid row.
    const auto separator = [&] {
        grid->addWidget(thinPanel(this, nullptr), line++, 0, 1, 4);
    };

    // Inventory (10): no flags, no fields; a line per tag with its UID lowest byte last.
    QPushButton* inventory = button(this, "Button37", "防冲突");
    QCheckBox* inventoryLoop = checkBox(this, "CheckBox5", "连续读   ");
    grid->addWidget(inventory, line, 0);
    grid->addWidget(inventoryLoop, line++, 3);
    separator();
    Operation inventoryOp;
    inventoryOp.command = [] {
        return tools::commandText(reader::Command::ISO15693_Inventory) + QLatin1StringView(kInventoryData);
    };
    inventoryOp.waitMs = kInventoryWaitMs;
    inventoryOp.success = text("操作成功   ");
    inventoryOp.failure = text("操作失败   ");
    inventoryOp.blankLineAfterSuccess = false;
    inventoryOp.results = {{text("域内的卡片数量为："), 4, 4, false},
                           {text("域内的卡片数据为："), 5, ResultLine::kLastDataByte, false}};
    // The count byte is ignored, and only whole records in the data from byte 5 on are listed. For
    // example, 23 data bytes give 2 records and the last 3 bytes are dropped, and the second
    // card's UID is taken from data bytes 12 to 19.
    inventoryOp.moreSuccessLines = [&workbench] {
        // Whole records in the data after the count (the count byte itself is not trusted).
        QStringList lines;
        const std::span<const std::uint8_t> data = workbench.reply().dataBytes(5);
        const std::size_t records = data.size() / kInventoryRecordBytes;
        for (std::size_t i = 0; i < records; ++i) {
            const auto uid = data.subspan(i * kInventoryRecordBytes + kInventoryRecordBytes - kUidBytes, kUidBytes);
            // reversedByteGroups turns the hex so the UID's lowest byte comes last, and numbering
            // starts at 1.
            lines << text("第") + QString::number(i + 1) + text("张卡卡号为：") +
                         QString::fromStdString(tools::reversedByteGroups(reader::bytesToHex(uid)));
        }
        // The same closing carriage-return line as the CrLine rows.
        return lines + closingCrLine();
    };
    connect(inventory, &QPushButton::clicked, this, [&workbench, inventoryOp] { workbench.run(inventoryOp); });
    connectRepeatLoop(workbench, inventoryLoop, {inventory}, LoopWait::UntilReply, loopWaitPlus(workbench, 10));

    for (const Iso15693Row& row : rows()) {
        QPushButton* run = button(this, row.button, row.caption);
        QComboBox* flags = flagsCombo(this, row.flagsCombo, row.flagsAtStart);
        grid->addWidget(run, line, 0);
        grid->addWidget(label(this, "标志位    "), line, 1);
        grid->addWidget(flags, line, 2);
        // Only the read and write rows have a repeat box, and each one loops only its own button.
        if (row.repeatBox) {
            QCheckBox* repeat = checkBox(this, row.repeatBox, row.repeatCaption);
            grid->addWidget(repeat, line, 3);
            connectRepeatLoop(workbench, repeat, {run}, LoopWait::UntilReply, loopWaitPlus(workbench, 10));
        }
        ++line;

        auto* inputs = new QHBoxLayout;
        // Captures the shared inputs line by reference, so before, uid and after edits are laid
        // out in that order on one line.
        const auto addFields = [&](const std::vector<Field>& fields) {
            std::vector<QLineEdit*> edits;
            for (const Field& f : fields) {
                if (*f.label) inputs->addWidget(label(this, f.label));
                edits.push_back(edit(this, f.name, f.text));
                inputs->addWidget(edits.back());
            }
            return edits;
        };
        const std::vector<QLineEdit*> before = addFields(row.before);
        // The UID field is wrapped as a one-element list, and its single edit is kept apart so the
        // command can add it only when the flags call for it.
        QLineEdit* uid = row.uid.name ? addFields({row.uid}).front() : nullptr;
        const std::vector<QLineEdit*> after = addFields(row.after);
        grid->addLayout(inputs, line++, 0, 1, 4);
        separator();

        Operation op;
        // The widget pointers are captured by value. For example, read with Philips selected sends
        // the command, the Plain flags byte, "01" and "05", and the UID only if carriesUid holds
        // for that byte.
        op.command = [command = tools::commandText(row.command), flags, before, uid, after] {
            const std::optional<std::uint8_t> flagsByte = flagsOf(flags);
            QString text = command + (flagsByte ? tools::byteText(*flagsByte) : QString());
            for (const QLineEdit* e : before) text += e->text();
            // A missing flags byte also drops the UID.
            if (uid && flagsByte && reader::iso15693_flags::carriesUid(*flagsByte)) text += uid->text();
            for (const QLineEdit* e : after) text += e->text();
            return text;
        };
        op.waitMs = kRowWaitMs;
        op.success = text(row.success);
        op.failure = text(row.failure);
        op.blankLineAfterSuccess = false;
        op.results = resultLines(row.results);
        if (row.results == Results::CrLine) op.moreSuccessLines = closingCrLine;
        connect(run, &QPushButton::clicked, this, [&workbench, op] { workbench.run(op); });
    }
    // A stretch below the last used row keeps the rows packed at the top.
    grid->setRowStretch(line, 1);
}

}  // namespace cardbench
