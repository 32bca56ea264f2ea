/*
 * Builds the system-commands tab. It has a grid of reader commands, each row a label, its inputs
 * and a button whose click hands an Operation to the workbench, and a hardware group for the read
 * mode and the loop wait time. Most rows get their Operation from the report helper, which fixes
 * the 300 ms wait, the success and failure texts and any result lines. The read-address row builds
 * its own Operation so it can print one reply byte as the address. Each command text is put
 * together inside its closure, so the inputs are read when the button is clicked, not at
 * construction.
 */
#include "tools/cardbench/pages/system_page.h"

#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/presets.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;
using reader::Command;

namespace {

// Every operation built on this page uses this wait, including the read-address row.
constexpr int kWaitMs = 300;
const QString kLineEnd = QStringLiteral("\r\n");

// SetReadMode's data byte: the reader reports each card it detects, or answers only.
constexpr const char* kActiveReading = "01";
constexpr const char* kPassiveReading = "02";

// Edit22Change: the loop wait time is a whole number of at least 0, handed to the workbench;
// anything else is "100" (which changes the text once more).
void takeLoopWait(QLineEdit* edit, Workbench& workbench)
{
    // toInt sets ok to false for empty or non-numeric text, but a negative number passes toInt and
    // is caught only by the range test.
    bool ok = false;
    const int ms = edit->text().toInt(&ok);
    // Setting the text to "100" fires textChanged again, so the handler runs a second time with
    // valid text and hands 100 to the workbench.
    if (!ok || ms < 0) edit->setText(QStringLiteral("100"));
    else workbench.setLoopWaitMs(ms);
}

}  // namespace

SystemPage::SystemPage(Workbench& workbench, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet4"));
    auto* layout = new QVBoxLayout(this);

    QGroupBox* commands = group(this, "GroupBox3", "系统命令");
    auto* grid = new QGridLayout(commands);
    // addRow shares this row counter. Each call fills grid row `line` (label in column 0, inputs
    // in column 1, button in column 2) and then advances it, so rows appear in call order.
    int line = 0;
    // One row: label, its inputs, its button, and the operation the button runs.
    auto addRow = [&](const char* caption, QList<QWidget*> inputs, const char* name, const char* buttonCaption,
                      std::function<void()> action) {
        grid->addWidget(label(commands, caption), line, 0);
        // A row's inputs, however many, share one container so they fit the single grid cell of
        // column 1. The stretch keeps them packed to the left.
        auto* box = new QWidget(commands);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        for (QWidget* input : inputs) row->addWidget(input);
        row->addStretch();
        grid->addWidget(box, line, 1);
        QPushButton* b = button(commands, name, buttonCaption);
        grid->addWidget(b, line, 2);
        connect(b, &QPushButton::clicked, this, std::move(action));
        ++line;
    };
    // Returns a click handler that holds a copy of the Operation. The workbench is captured by
    // reference, so it must outlive the page's buttons.
    auto report = [&workbench](std::function<QString()> command, const char* success, const char* failure,
                               std::vector<ResultLine> results = {}) {
        Operation op;
        op.command = std::move(command);
        op.waitMs = kWaitMs;
        op.success = text(success);
        op.failure = text(failure);
        // This must be read before the move below, which leaves results empty. Rows without result
        // lines get the blank line and rows with them do not.
        op.blankLineAfterSuccess = results.empty();
        op.results = std::move(results);
        return [&workbench, op] { workbench.run(op); };
    };

    QComboBox* baud = combo(commands, "ComboBox5", tools::baudRateItems(), "9600");
    baud->setToolTip(text("待设置的波特率"));
    // The combo is read at click time, so the rate sent is the one showing when the button is
    // pressed, converted by baudRateCodeText.
    addRow("设置波特率:      ", {baud, label(commands, "（要设置的波特率）              ")}, "Button12", "设置",
           report([baud] { return tools::commandText(Command::SetBandrate) + tools::baudRateCodeText(baud->currentText()); }, "波特率设置成功   ",
                  "波特率设置失败   "));

    Operation readAddress;
    readAddress.command = [] { return tools::commandText(Command::GetSerNum); };
    readAddress.waitMs = kWaitMs;
    readAddress.failure = text("操作失败        ");
    // Replaces the usual success lines with one line that names reply byte 4 as the address,
    // followed by the time.
    readAddress.successLinesInstead = [&workbench](const QString& time) {
        return QStringList{text("系统地址为 : ") + workbench.replyBytes(4, 4) + QStringLiteral("   ") + time + kLineEnd};
    };
    addRow("读取机器ID号:         ", {}, "Button4", "读取", [&workbench, readAddress] {
        workbench.clearReply();
        workbench.run(readAddress);
    });

    QLineEdit* address = edit(commands, "Edit4", "00");
    address->setToolTip(text("要设置的新地址 ,十六进制表示。"));
    // The address text is appended to the command byte exactly as typed.
    addRow("重设置机器ID号：    ", {address, label(commands, "（范围0~FF）  ")}, "Button11", "设置",
           report([address] { return tools::commandText(Command::SetDeviceAddress) + address->text(); }, "读写器地址设置成功   ",
                  "读写器地址设置失败   "));

    // Sends the same command as the read-address row but reports two lines: reply byte 4 as the
    // address, and bytes 5 to 12 (eight bytes) as the serial number.
    addRow("读取机器的序列号：    ", {}, "Button14", "读取",
           report([] { return tools::commandText(Command::GetSerNum); }, "读序列号成功   ", "读序列号失败   ",
                  {{text("地址为："), 4, 4, false}, {text("序列号为："), 5, 12, true}}));

    QLineEdit* serial = edit(commands, "Edit9", "FF FF FF FF FF FF FF FF");
    serial->setMinimumWidth(190);
    addRow("重设置机器序列号：     ", {serial, label(commands, "8个字节     ")}, "Button13", "设置",
           report([serial] { return tools::commandText(Command::SetSerNum) + serial->text(); }, "机器序列号设置成功   ",
                  "机器序列号设置失败   "));

    // LED, LED-R and buzzer: period and count edits, one command byte each.
    struct Signal {
        const char* caption;
        const char* period;
        const char* periodLabel;
        const char* count;
        const char* button;
        Command command;
        const char* success;
        const char* failure;
    } signalRows[] = {
        {.caption = "led的控制：",
         .period = "Edit30",
         .periodLabel = "  周期      ",
         .count = "Edit31",
         .button = "Button20",
         .command = Command::ControlLED,
         .success = "设置LED操作成功   ",
         .failure = "设置LED操作失败   "},
        {.caption = "led-R 的控制：",
         .period = "Edit11",
         .periodLabel = "  周期      ",
         .count = "Edit12",
         .button = "Button23",
         .command = Command::ControlLEDR,
         .success = "设置LED-R操作成功   ",
         .failure = "设置LED-R操作失败   "},
        {.caption = "buzzer的控制：",
         .period = "Edit33",
         .periodLabel = "  周期        ",
         .count = "Edit34",
         .button = "Button21",
         .command = Command::ControlBuzzer,
         .success = "设置BUZ操作成功   ",
         .failure = "设置BUZ操作失败   "},
    };
    // Each row sends its command byte, then the period text, then the count text. With the
    // defaults, the LED row sends commandText(ControlLED) followed by "16" and "03".
    for (const Signal& s : signalRows) {
        QLineEdit* period = edit(commands, s.period, "16");
        QLineEdit* count = edit(commands, s.count, "03");
        period->setFixedWidth(40);
        count->setFixedWidth(40);
        // Converted once per row and captured by value, so the click handler only has to read the
        // two edits.
        const QString commandByte = tools::commandText(s.command);
        addRow(s.caption, {period, label(commands, s.periodLabel), count, label(commands, "次数     ")}, s.button,
               "设置",
               report([commandByte, period, count] { return commandByte + period->text() + count->text(); }, s.success,
                      s.failure));
    }
    layout->addWidget(commands);

    QGroupBox* hardware = group(this, "GroupBox11", "读卡器硬件状态切换");
    auto* hardwareGrid = new QGridLayout(hardware);
    hardwareGrid->addWidget(label(hardware, "读卡器硬件状态切换：      "), 0, 0);
    QPushButton* active = button(hardware, "Button52", "主动读卡");
    QPushButton* passive = button(hardware, "Button53", "被动读卡");
    hardwareGrid->addWidget(active, 0, 1, Qt::AlignLeft);
    hardwareGrid->addWidget(passive, 0, 2);
    hardwareGrid->addWidget(label(hardware, "程序等待时间：   "), 1, 0);
    QLineEdit* loopWait = edit(hardware, "Edit22", "100");
    hardwareGrid->addWidget(loopWait, 1, 1);
    hardwareGrid->addWidget(label(hardware, "毫秒（ms）"), 1, 2);
    layout->addWidget(hardware);
    layout->addStretch();

    // Read mode switches only send: no wait, no report. The form writes their command byte in
    // lower case, and so does the debug line of the frame sent.
    const QString readMode = tools::commandText(Command::SetReadMode).toLower();
    connect(active, &QPushButton::clicked, this,
            [&workbench, readMode] { workbench.send(readMode + QLatin1StringView(kActiveReading)); });
    connect(passive, &QPushButton::clicked, this,
            [&workbench, readMode] { workbench.send(readMode + QLatin1StringView(kPassiveReading)); });
    connect(loopWait, &QLineEdit::textChanged, this, [loopWait, &workbench] { takeLoopWait(loopWait, workbench); });
    // Called once directly so the workbench starts with the edit's initial text, because
    // textChanged fires only on later changes.
    takeLoopWait(loopWait, workbench);
}

}  // namespace cardbench
