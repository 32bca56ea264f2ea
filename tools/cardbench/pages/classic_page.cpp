/*
 * Builds the MIFARE Classic page, in which each button hands an Operation to the shared Workbench,
 * and the Workbench sends the command text and reports the result lines. Each Operation's command
 * is a lambda that reads the widgets when it is clicked, so edits made after construction reach
 * the frame. The read and write rows come from makeBlockRow. The three value rows come from a
 * local table, and the halt, card-number and address boxes are built inline. The repeat check
 * boxes are wired last, because connectRepeatLoop needs the buttons it clicks, and the
 * write-then-read loop clicks write and then read on each pass.
 */
#include "tools/cardbench/pages/classic_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/presets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <vector>

namespace cardbench {

using namespace widgets;

namespace {

// Wait for every block and value row, set in blockOperation; kShortWaitMs is used only by the
// card-number row.
constexpr int kBlockWaitMs = 500;
constexpr int kShortWaitMs = 300;
const QString kLineEnd = QStringLiteral("\r\n");
using tools::kTransportKey;

// The key combos list the transport key last.
QStringList keyItems() { return {tools::kPresetKeys[1], tools::kPresetKeys[2], tools::kPresetKeys[0]}; }

// The request and key radios of a block or value row: its MifareMode byte.
struct ModeChoice {
    // Only the second radio of each pair is kept, since its pair is exclusive: all unchecked means
    // Idle and keyB unchecked means Key A, and modeText hands both flags to mifare_mode::make and
    // formats the byte.
    QRadioButton* all;
    QRadioButton* keyB;
    QString modeText() const { return tools::byteText(reader::mifare_mode::make(all->isChecked(), keyB->isChecked())); }
};

// Object names of the Idle, All, Key A and Key B radios, given to radioPair by addModeRadios.
struct ModeNames {
    const char* idle;
    const char* all;
    const char* keyA;
    const char* keyB;
};

// One row of the page: a framed box with a line of controls and a line of inputs.
struct Row {
    // The box owns both lines through Qt parenting, so the widgets added to controls or inputs are
    // freed with the box.
    QGroupBox* box;
    QHBoxLayout* controls;
    QHBoxLayout* inputs;
};

// The two line layouts have no parent until addLayout puts them under the box's vertical layout,
// which is the only layout set on the box.
Row makeRow(QWidget* parent)
{
    auto* box = new QGroupBox(parent);
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(4, 2, 4, 2);
    lines->setSpacing(2);
    auto* controls = new QHBoxLayout;
    auto* inputs = new QHBoxLayout;
    lines->addLayout(controls);
    lines->addLayout(inputs);
    return {box, controls, inputs};
}

// radioPair puts each pair in a shared container, so that container (parentWidget) is what goes
// into the controls line; adding the radios themselves would pull them out of it.
ModeChoice addModeRadios(Row& row, const ModeNames& names)
{
    auto [idle, all] = radioPair(row.box, names.idle, "Idle", names.all, "All");
    auto [keyA, keyB] = radioPair(row.box, names.keyA, "Key A", names.keyB, "Key B");
    row.controls->addWidget(idle->parentWidget());
    row.controls->addWidget(keyA->parentWidget());
    return {all, keyB};
}

// Puts the caption label and then the input on the inputs line, and returns the input so that
// callers can keep the typed pointer.
template <typename Input>
Input* addInput(Row& row, const char* caption, Input* input)
{
    row.inputs->addWidget(label(row.box, caption));
    row.inputs->addWidget(input);
    return input;
}

// Object names and captions for one block row; the labels end in spaces to pad the layout.
struct BlockRowNames {
    const char* button;
    const char* caption;
    ModeNames mode;
    const char* repeat;
    const char* repeatCaption;
    const char* first;
    const char* firstLabel;
    const char* count;
    const char* countLabel;
    const char* countText;
    const char* key;
    const char* keyLabel;
};

// Copied by value into the command lambdas, and the copies share the same widgets because the
// members are pointers.
struct BlockRow {
    Row row;
    QPushButton* button;
    ModeChoice mode;
    QCheckBox* repeat;
    QComboBox* first;
    QComboBox* count;
    QComboBox* key;

    // The command byte, mode, block count, first block and key, as typed.
    QString commandText(reader::Command command) const
    {
        // The count goes before the first block, although the first-block combo comes first on
        // screen. With the read defaults the text is the MF_Read byte, the mode byte, then "04",
        // "10" and the transport key.
        return tools::commandText(command) + mode.modeText() + count->currentText() + first->currentText() +
               key->currentText();
    }
};

// The first-block combo lists 64 hex items starting at "10"; the count combo offers only 01 to 04,
// with countText choosing the default.
BlockRow makeBlockRow(QWidget* parent, const BlockRowNames& n)
{
    Row row = makeRow(parent);
    QPushButton* b = button(row.box, n.button, n.caption);
    row.controls->addWidget(b);
    ModeChoice mode = addModeRadios(row, n.mode);
    QCheckBox* repeat = checkBox(row.box, n.repeat, n.repeatCaption);
    row.controls->addWidget(repeat);
    auto* first = addInput(row, n.firstLabel, combo(row.box, n.first, hexItems(64), "10"));
    auto* count = addInput(row, n.countLabel, combo(row.box, n.count, {"01", "02", "03", "04"}, n.countText));
    auto* key = addInput(row, n.keyLabel, combo(row.box, n.key, keyItems(), kTransportKey));
    return {row, b, mode, repeat, first, count, key};
}

// Shared setup for the block and value rows: the same wait and success and failure lines, with
// each row's own result lines and command.
Operation blockOperation(std::function<QString()> command, std::vector<ResultLine> results, bool blankAfterSuccess)
{
    Operation op;
    op.command = std::move(command);
    op.waitMs = kBlockWaitMs;
    op.success = text("操作成功   ");
    op.failure = text("读卡失败   ");
    op.results = std::move(results);
    op.blankLineAfterSuccess = blankAfterSuccess;
    return op;
}

}  // namespace

// Everything is parented to this page, and the lambdas keep raw widget pointers, which stay valid
// while the page lives.
ClassicPage::ClassicPage(Workbench& workbench, QWidget* parent) : QWidget(parent), workbench_(workbench)
{
    setObjectName(QStringLiteral("TabSheet2"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    // The Operation is captured by value, so each click runs the same settings, while its command
    // lambda reads the current widgets.
    auto connectRun = [this](QPushButton* button, Operation op) {
        connect(button, &QPushButton::clicked, this, [this, op] { workbench_.run(op); });
    };

    // Read blocks (20) and write blocks (21): a button, its mode, first block, count and key.
    BlockRow read = makeBlockRow(this, {.button = "Button8",
                                        .caption = "读卡",
                                        .mode = {.idle = "reqi", .all = "reqa", .keyA = "keya", .keyB = "keyb"},
                                        .repeat = "CheckBox2",
                                        .repeatCaption = "连续读      ",
                                        .first = "ComboBox3",
                                        .firstLabel = "起始块       ",
                                        .count = "ComboBox6",
                                        .countLabel = "块的数量     ",
                                        .countText = "04",
                                        .key = "ComboBox4",
                                        .keyLabel = "密钥       "});
    // Kept for the repeat loops wired at the end of the constructor.
    QPushButton* readButton = read.button;
    QCheckBox* readLoop = read.repeat;
    // The reply's bytes 4 to 7 are shown as the card number, and bytes 8 to the last data byte as
    // the block data.
    connectRun(readButton, blockOperation([read] { return read.commandText(reader::Command::MF_Read); },
                                          {{text("卡号为:"), 4, 7, false},
                                           {text("卡的数据为:"), 8, ResultLine::kLastDataByte, true}},
                                          false));
    layout->addWidget(read.row.box);

    // A write that would lock a sector is refused.
    BlockRow writeRow = makeBlockRow(this, {.button = "Button9",
                                            .caption = "写卡",
                                            .mode = {.idle = "reqii", .all = "reqaa", .keyA = "keyaa", .keyB = "keybb"},
                                            .repeat = "CheckBox1",
                                            .repeatCaption = "连续写        ",
                                            .first = "ComboBox7",
                                            .firstLabel = "起始地址        ",
                                            .count = "ComboBox8",
                                            .countLabel = "块的数量      ",
                                            .countText = "01",
                                            .key = "ComboBox9",
                                            .keyLabel = "密钥     "});
    Row& write = writeRow.row;
    QPushButton* writeButton = writeRow.button;
    QCheckBox* writeLoop = writeRow.repeat;
    auto* dataLine = new QHBoxLayout;
    // Sixteen bytes of FF are typed by default, and they follow the key in the frame.
    auto* writeData = edit(write.box, "Edit3", "FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF");
    dataLine->addWidget(label(write.box, "需要录入数据      "));
    dataLine->addWidget(writeData);
    // This cast holds only because makeRow gave the box a QVBoxLayout; the data line becomes its
    // third line.
    static_cast<QVBoxLayout*>(write.box->layout())->addLayout(dataLine);
    Operation writeOp = blockOperation(
        [writeRow, writeData] { return writeRow.commandText(reader::Command::MF_Write) + writeData->text(); },
        {{text("卡号为:"), 4, 7, false}}, false);
    // The refusal reuses a copy of the same command lambda, so it checks exactly the text that
    // would be sent. It must be set before writeOp is copied into connectRun, or the button would
    // run without it.
    writeOp.refusal = [this, command = writeOp.command] { return workbench_.trailerWriteRefusal(command()); };
    connectRun(writeButton, writeOp);
    layout->addWidget(write.box);

    // Halt (06) and the card number (25).
    Row halt = makeRow(this);
    halt.controls->addWidget(label(halt.box, "Halt命令：     "));
    QPushButton* haltButton = button(halt.box, "Button16", "Halt");
    halt.controls->addWidget(haltButton);
    halt.controls->addStretch();
    connectRun(haltButton, haltOperation());

    QPushButton* numberButton = button(halt.box, "Button29", "读卡号");
    halt.inputs->addWidget(numberButton);
    auto [numberIdle, numberAll] = radioPair(halt.box, "reql5", "Idle", "reqa5", "All");
    auto [noHalt, yesHalt] = radioPair(halt.box, "nohalt", "no halt", "yeshalt", "halt");
    halt.inputs->addWidget(numberIdle->parentWidget());
    halt.inputs->addWidget(noHalt->parentWidget());
    QCheckBox* numberLoop = checkBox(halt.box, "CheckBox4", "连续读        ");
    halt.inputs->addWidget(numberLoop);
    Operation numberOp;
    // The MF_Getsnr byte, then the request code from the All radio, then whether to halt the card
    // after the read.
    numberOp.command = [numberAll, yesHalt] {
        using reader::Halt, reader::RequestCode;
        return tools::commandText(reader::Command::MF_Getsnr) +
               tools::codeText(numberAll->isChecked() ? RequestCode::All : RequestCode::Idle) +
               tools::codeText(yesHalt->isChecked() ? Halt::HaltAfterRead : Halt::LeaveActive);
    };
    numberOp.waitMs = kShortWaitMs;
    numberOp.success = text("操作成功   ");
    numberOp.failure = text("读卡号操作失败   ");
    numberOp.results = {{text("返回卡号为:"), 5, 8, false}};
    // Byte 4 of the reply holds the card count: "00" adds a one-card line and "01" a several-cards
    // line, and any other value adds nothing.
    numberOp.moreSuccessLines = [this] {
        const QString count = workbench_.replyBytes(4, 4);
        if (count == u"00") return QStringList{text("检测到的卡的数量为一张卡..\r\n")};
        if (count == u"01") return QStringList{text("检测到的卡的数量为多张卡..\r\n")};
        return QStringList{};
    };
    connectRun(numberButton, numberOp);
    layout->addWidget(halt.box);

    // Initialise (22), increment (24) and decrement (23): block, key, then value.
    struct ValueRow {
        const char* button;
        const char* caption;
        reader::Command command;
        ModeNames mode;
        const char* sector;
        const char* valueCaption;
        const char* value;
        const char* valueText;
        const char* key;
        bool showsValue;  // increment and decrement show the value after the operation
    } valueRows[] = {
        {.button = "Button26",
         .caption = "初始化",
         .command = reader::Command::MF_InitValue,
         .mode = {.idle = "reqiii", .all = "reqaaa", .keyA = "keyaaa", .keyB = "keybbb"},
         .sector = "Edit57",
         .valueCaption = " 初始值  ",
         .value = "Edit59",
         .valueText = "00 88 00 00",
         .key = "Edit58",
         .showsValue = false},
        {.button = "Button10",
         .caption = "加值",
         .command = reader::Command::MF_Inc,
         .mode = {.idle = "reqiiii", .all = "reqaaaa", .keyA = "keyaaaa", .keyB = "keybbbb"},
         .sector = "Edit1",
         .valueCaption = " 加值  ",
         .value = "Edit2",
         .valueText = "00 20 00 00",
         .key = "Edit5",
         .showsValue = true},
        {.button = "Button15",
         .caption = "减值",
         .command = reader::Command::MF_Dec,
         .mode = {.idle = "reqiiiii", .all = "reqaaaaa", .keyA = "keyaaaaa", .keyB = "keybbbbb"},
         .sector = "Edit10",
         .valueCaption = " 减值  ",
         .value = "Edit8",
         .valueText = "00 20 00 00",
         .key = "Edit7",
         .showsValue = true},
    };
    // Each table entry becomes one framed row. The command byte text is computed once per row,
    // outside the lambda.
    for (const ValueRow& v : valueRows) {
        Row row = makeRow(this);
        QPushButton* b = button(row.box, v.button, v.caption);
        row.controls->addWidget(b);
        ModeChoice mode = addModeRadios(row, v.mode);
        row.controls->addStretch();
        QLineEdit* sector = addInput(row, "扇区   ", edit(row.box, v.sector, "01"));
        // Fixed width keeps the two-digit sector field small.
        sector->setFixedWidth(36);
        QLineEdit* value = addInput(row, v.valueCaption, edit(row.box, v.value, v.valueText));
        QLineEdit* key = addInput(row, "密钥     ", edit(row.box, v.key, kTransportKey));
        const QString command = tools::commandText(v.command);
        // The card ID is always shown from bytes 4 to 7. Its last flag is set only when no value
        // line follows, so the flag sits on whichever line ends the report.
        std::vector<ResultLine> results{{text("返回卡ID号为:"), 4, 7, !v.showsValue}};
        if (v.showsValue) results.push_back({text("剩余值为为: "), 8, 11, true});
        // The frame order is sector, key, value, although value is typed before key on screen.
        connectRun(b, blockOperation(
                          [=] { return command + mode.modeText() + sector->text() + key->text() + value->text(); },
                          std::move(results), false));
        layout->addWidget(row.box);
    }

    // Device address: either radio makes 10 or 11 the address of every frame (setadd shows it).
    QGroupBox* addressBox = group(this, "GroupBox26", "");
    auto* addressRow = new QHBoxLayout(addressBox);
    addressRow->setContentsMargins(4, 2, 4, 2);
    QRadioButton* address10 = radio(addressBox, "RadioButton2", "10");
    QRadioButton* address11 = radio(addressBox, "RadioButton1", "11");
    addressRow->addWidget(address10);
    addressRow->addWidget(address11);
    // CheckBox12 drives the write-then-read loop wired below.
    QCheckBox* writeReadLoop = checkBox(addressBox, "CheckBox12", "CheckBox12");
    addressRow->addStretch();
    addressRow->addWidget(writeReadLoop);
    // Both radios share this handler, and only the checked one sets the address. If neither is
    // checked, the Workbench keeps the address it had.
    auto chooseAddress = [this, address10, address11] {
        if (address10->isChecked()) workbench_.setAddress(0x10);
        if (address11->isChecked()) workbench_.setAddress(0x11);
    };
    connect(address10, &QRadioButton::clicked, this, chooseAddress);
    connect(address11, &QRadioButton::clicked, this, chooseAddress);
    layout->addWidget(addressBox);
    layout->addStretch();

    // Repeat loops: a pass clicks the button(s) and waits, reading Edit22 anew each time.
    connectRepeatLoop(workbench_, readLoop, {readButton}, LoopWait::Full, loopWaitPlus(workbench_, 0));
    connectRepeatLoop(workbench_, writeLoop, {writeButton}, LoopWait::Full, loopWaitPlus(workbench_, 10));
    connectRepeatLoop(workbench_, numberLoop, {numberButton}, LoopWait::UntilReply, loopWaitPlus(workbench_, 10));
    connectRepeatLoop(workbench_, writeReadLoop, {writeButton, readButton}, LoopWait::Full,
                      loopWaitPlus(workbench_, 10));
}

}  // namespace cardbench
