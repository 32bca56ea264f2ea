#include "tools/cardbench/pages/iso15693_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/frame_text.h"

#include "protocol/hex_text.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

namespace {

constexpr int kRowWaitMs = 500;
constexpr int kInventoryWaitMs = 1000;
constexpr std::size_t kInventoryRecordBytes = 10;  // 2 bytes, then the UID
constexpr std::size_t kUidBytes = 8;

// The flags combos' items and the Iso15693Flags byte each stands for.
struct FlagsItem {
    const char* item;
    const char* flags;
};
constexpr FlagsItem kFlagsItems[] = {{"TI", "42"}, {"Philips", "02"}, {"uid", "22"}, {"Other", "52"}};
constexpr const char* kAddressedFlags = "22";  // the flags that carry the tag's UID
enum FlagsStart { TI, Philips, Uid };

struct Field {
    const char* name;
    const char* label;  // "" for none
    const char* text;
};

enum class Results { CrLine, Read, Security, SystemInformation };

// One row of the page: the command byte, the flags combo, the fields sent after the flags
// byte, the UID field that the flags 22 add (between `before` and `after`), the report.
struct Iso15693Row {
    const char* button;
    const char* caption;
    const char* command;
    const char* flagsCombo;
    FlagsStart flagsAtStart;
    std::vector<Field> before;
    Field uid;  // name nullptr: the row has no UID field
    std::vector<Field> after;
    const char* success;
    Results results;
    const char* failure;
    const char* repeatBox;  // nullptr: none
    const char* repeatCaption;
};

// The lock row has no UID field: with the flags 22 it sends the short command, and the reader
// answers that it cannot take it.
std::vector<Iso15693Row> rows()
{
    return {
        {"Button38", "卡片读", "11", "ComboBox10", Philips, {{"Edit14", "起始块  ", "01"}, {"Edit13", "块数量  ", "05"}},
         {"Edit55", "卡的uid信息    ", ""}, {}, "操作成功   ", Results::Read, "读卡失败   ", "CheckBox6", "连续读     "},
        {"Button39", "卡片写", "12", "ComboBox11", TI, {{"Edit48", "起始块  ", "05"}, {"Edit49", "块数量  ", "01"}},
         {"Edit50", "卡uid  ", ""}, {{"Edit16", "要写的数据    ", "11 22 33 44"}}, "写卡操作成功   ", Results::CrLine,
         "写卡失败   ", "CheckBox7", "连续写   "},
        {"Button40", "锁定块", "13", "ComboBox12", Philips, {{"Edit18", "要锁的块号           ", "05"}}, {}, {},
         "锁操作成功   ", Results::CrLine, "锁操作失败   ", nullptr, nullptr},
        {"Button42", "选择卡", "15", "ComboBox13", Uid, {{"Edit19", "卡的uid信息  ", ""}}, {}, {}, "选择卡操作成功   ",
         Results::CrLine, "选择卡操作失败   ", nullptr, nullptr},
        {"Button44", "写AFI", "17", "ComboBox14", Philips, {{"Edit15", "AFI", "06"}}, {"Edit28", "卡uid  ", ""}, {},
         "写AFI操作成功   ", Results::CrLine, "写AFI操作失败   ", nullptr, nullptr},
        {"Button45", "锁定AFI", "18", "ComboBox15", Philips, {}, {"Edit32", "卡的uid信息  ", ""}, {},
         "锁定AFI操作成功   ", Results::CrLine, "锁定AFI操作失败   ", nullptr, nullptr},
        {"Button46", "写DSFID", "19", "ComboBox16", Philips, {{"Edit17", "DSFID", "08"}}, {"Edit36", "卡uid  ", ""}, {},
         "写DSFID操作成功   ", Results::CrLine, "写DSFID操作失败   ", nullptr, nullptr},
        {"Button47", "锁定DSFID", "1A", "ComboBox17", Philips, {}, {"Edit38", "卡的uid信息  ", ""}, {},
         "锁定DSFID操作成功   ", Results::CrLine, "锁定DSFID操作失败   ", nullptr, nullptr},
        {"Button48", "系统信息", "1B", "ComboBox18", Philips, {}, {"Edit41", "卡的uid信息  ", ""}, {}, "操作成功   ",
         Results::SystemInformation, "操作失败   ", nullptr, nullptr},
        {"Button49", "块安全位", "1C", "ComboBox19", Philips, {{"Edit21", "起始块号  ", "00"}, {"Edit20", "数据长度  ", "05"}},
         {"Edit43", "", ""}, {}, "操作成功   ", Results::Security, "读卡块安全位失败   ", nullptr, nullptr},
    };
}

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
    return {};
}

// The success line stands alone; a line holding a single carriage return closes the report.
QStringList closingCrLine() { return {QStringLiteral("\r")}; }

QString flagsText(const QComboBox* combo)
{
    for (const FlagsItem& item : kFlagsItems)
        if (combo->currentText() == QLatin1StringView(item.item)) return QString::fromLatin1(item.flags);
    return {};
}

QComboBox* flagsCombo(QWidget* parent, const char* name, FlagsStart start)
{
    auto* combo = new QComboBox(parent);  // a drop-down list: no typed text
    combo->setObjectName(QString::fromLatin1(name));
    for (const FlagsItem& item : kFlagsItems) combo->addItem(QString::fromLatin1(item.item));
    combo->setCurrentIndex(start);
    return combo;
}

}  // namespace

Iso15693Page::Iso15693Page(Workbench& workbench, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet6"));
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    int line = 0;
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
    inventoryOp.command = [] { return QStringLiteral("10") + QStringLiteral("060000"); };
    inventoryOp.waitMs = kInventoryWaitMs;
    inventoryOp.success = text("操作成功   ");
    inventoryOp.failure = text("操作失败   ");
    inventoryOp.blankLineAfterSuccess = false;
    inventoryOp.results = {{text("域内的卡片数量为："), 4, 4, false},
                           {text("域内的卡片数据为："), 5, ResultLine::kLastDataByte, false}};
    inventoryOp.moreSuccessLines = [&workbench] {
        // Whole records in the data after the count (the count byte itself is not trusted).
        QStringList lines;
        const std::span<const std::uint8_t> data = workbench.reply().dataBytes(5);
        const std::size_t records = data.size() / kInventoryRecordBytes;
        for (std::size_t i = 0; i < records; ++i) {
            const auto uid = data.subspan(i * kInventoryRecordBytes + kInventoryRecordBytes - kUidBytes, kUidBytes);
            lines << text("第") + QString::number(i + 1) + text("张卡卡号为：") +
                         QString::fromStdString(tools::reversedByteGroups(reader::bytesToHex(uid)));
        }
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
        if (row.repeatBox) {
            QCheckBox* repeat = checkBox(this, row.repeatBox, row.repeatCaption);
            grid->addWidget(repeat, line, 3);
            connectRepeatLoop(workbench, repeat, {run}, LoopWait::UntilReply, loopWaitPlus(workbench, 10));
        }
        ++line;

        auto* inputs = new QHBoxLayout;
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
        QLineEdit* uid = row.uid.name ? addFields({row.uid}).front() : nullptr;
        const std::vector<QLineEdit*> after = addFields(row.after);
        grid->addLayout(inputs, line++, 0, 1, 4);
        separator();

        Operation op;
        op.command = [command = QString::fromLatin1(row.command), flags, before, uid, after] {
            const QString flagsByte = flagsText(flags);
            QString text = command + flagsByte;
            for (const QLineEdit* e : before) text += e->text();
            if (uid && flagsByte == QLatin1StringView(kAddressedFlags)) text += uid->text();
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
    grid->setRowStretch(line, 1);
}

}  // namespace cardbench
