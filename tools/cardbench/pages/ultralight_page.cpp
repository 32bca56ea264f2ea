/*
 * Builds the Ultralight tab from the three-entry table in rows(): a serial-number row in the upper
 * box, and a read row and a write row side by side below it. For each entry the constructor adds
 * an optional page list and data edit, the button, an Idle/All radio pair and a repeat box. It
 * then binds the button to an Operation whose command text is put together at click time from the
 * radios, the selected page and the data. The repeat box drives the same button through
 * connectRepeatLoop, waiting the loop wait time plus the row's offset. A Halt button ends the
 * upper box.
 */
#include "tools/cardbench/pages/ultralight_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/named.h"
#include "tools/common/presets.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

namespace {

// One operation button of the page with its Idle/All pair (UltralightMode 00/01), its page
// list (none for the serial number) and its repeat box.
enum class Group { Upper, Read, Write };

// One entry of the row table. group picks the box by its enum value, and the page list and data
// edit appear only when their names are set.
struct UltralightRow {
    Group group;                      // the group box the row sits in
    const char* rowLabel = nullptr;   // beside the button
    const char* button;
    const char* caption;
    reader::Command command;
    const char* idle;
    const char* all;
    const char* pageList = nullptr;   // none: no page byte
    int pageAtStart = 0;
    const char* dataEdit = nullptr;   // none: no data bytes
    const char* dataText = nullptr;
    int waitMs;
    const char* success;
    std::vector<ResultLine> results;
    const char* failure;
    const char* repeatBox;
    const char* repeatCaption;
    LoopWait wait;
    int waitOffsetMs;
};

// E1 carries 01 between the mode and the page.
constexpr const char* kWriteOnePage = "01";
// The page lists offer pages 0 to 15.
constexpr int kPages = 16;

std::vector<UltralightRow> rows()
{
    using reader::Command;
    return {
        {.group = Group::Upper,
         .rowLabel = "Read  Card series number:  ",
         .button = "Button55",
         .caption = "Read",
         .command = Command::UL_Request,
         .idle = "Uli",
         .all = "Ula",
         .waitMs = 300,
         .success = "读卡号 操作成功   ",
         .results = {{text("卡号为:"), 4, 10, true}},
         .failure = "读卡ID号操作失败   ",
         .repeatBox = "CheckBox8",
         .repeatCaption = "连续读      ",
         .wait = LoopWait::UntilReply,
         .waitOffsetMs = 10},
        {.group = Group::Read,
         .button = "Button18",
         .caption = "读卡",
         .command = Command::UL_HLRead,
         .idle = "Ulii",
         .all = "Ulaa",
         .pageList = "ListBox1",
         .pageAtStart = 0,
         .waitMs = 800,
         .success = "读卡 操作成功   ",
         .results = {{text("读卡返回数据为: "), 4, 19, false}, {text("卡ID号为:"), 20, 26, true}},
         .failure = "读卡失败   ",
         .repeatBox = "CheckBox9",
         .repeatCaption = "连续读      ",
         .wait = LoopWait::UntilReply,
         .waitOffsetMs = 50},
        {.group = Group::Write,
         .button = "Button54",
         .caption = "Write",
         .command = Command::UL_HLWrite,
         .idle = "Uliii",
         .all = "Ulaaa",
         .pageList = "ListBox2",
         .pageAtStart = 4,
         .dataEdit = "Edit56",
         .dataText = "00 00 00 00",
         .waitMs = 500,
         .success = "写卡操作成功   ",
         .results = {{text("卡号为:"), 4, 10, true}},
         .failure = "写卡操作失败   ",
         .repeatBox = "CheckBox10",
         .repeatCaption = "连续写      ",
         .wait = LoopWait::Full,
         .waitOffsetMs = 100},
    };
}

// A page list: "00" to "15", read as decimal numbers.
QListWidget* pageList(QWidget* parent, const char* name, int selected)
{
    auto* list = tools::named(new QListWidget(parent), name);
    // Items are two-digit decimal texts, so page 5 shows as "05". The decimal reading in pageByte
    // depends on this format.
    for (int page = 0; page < kPages; ++page) list->addItem(QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0')));
    list->setCurrentRow(selected);
    list->setMaximumHeight(90);
    return list;
}

// The selected item of a page list as the page byte: "10" sends 0A.
QString pageByte(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    // With no current item the page byte is 00.
    const int page = item ? item->text().toInt() : 0;
    return tools::byteText(static_cast<std::uint8_t>(page));
}

}  // namespace

UltralightPage::UltralightPage(Workbench& workbench, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheet3"));
    auto* layout = new QVBoxLayout(this);

    QGroupBox* upper = group(this, "GroupBox6", "");
    auto* upperLines = new QVBoxLayout(upper);
    QGroupBox* readWrite = group(this, "GroupBox18", "Ultralight 卡读写");
    auto* readWriteLines = new QHBoxLayout(readWrite);
    QGroupBox* readGroup = group(readWrite, "GroupBox19", " 读卡 ");
    QGroupBox* writeGroup = group(readWrite, "GroupBox20", " 写卡 ");
    readWriteLines->addWidget(readGroup);
    readWriteLines->addWidget(writeGroup);
    struct Place {
        QWidget* box;
        QBoxLayout* lines;
    };
    // Indexed by Group's value in the loop below, so the order here must stay Upper, Read, Write.
    const Place places[] = {{upper, upperLines}, {readGroup, new QVBoxLayout(readGroup)},
                            {writeGroup, new QVBoxLayout(writeGroup)}};

    for (const UltralightRow& row : rows()) {
        const auto [box, lines] = places[static_cast<int>(row.group)];

        QListWidget* list = nullptr;
        if (row.pageList) {
            auto* pageLine = new QHBoxLayout;
            pageLine->addWidget(label(box, "扇区："));
            list = pageList(box, row.pageList, row.pageAtStart);
            pageLine->addWidget(list);
            lines->addLayout(pageLine);
        }
        // Only the write row names a data edit, so only it gets one, defaulting to four zero
        // bytes.
        QLineEdit* data = row.dataEdit ? edit(box, row.dataEdit, row.dataText) : nullptr;
        if (data) lines->addWidget(data);

        auto* controls = new QHBoxLayout;
        if (row.rowLabel) controls->addWidget(label(box, row.rowLabel));
        QPushButton* run = button(box, row.button, row.caption);
        controls->addWidget(run);
        auto [idle, all] = radioPair(box, row.idle, "Idle", row.all, "All");
        controls->addWidget(idle->parentWidget());
        QCheckBox* repeat = checkBox(box, row.repeatBox, row.repeatCaption);
        controls->addWidget(repeat);
        controls->addStretch();
        lines->addLayout(controls);

        Operation op;
        // The list and data pointers are null for rows without them and are tested before use. The
        // radios and widgets are read on every click.
        op.command = [command = tools::commandText(row.command), idle, all, list, data] {
            // The later test wins; the "$" goes the way of every non-digit.
            QString text = command;
            if (idle->isChecked()) text += QLatin1Char('$') + tools::codeText(reader::UltralightMode::Idle);
            if (all->isChecked()) text += QLatin1Char('$') + tools::codeText(reader::UltralightMode::All);
            // For the write row with All ticked, page 04 and the default data, the text is the
            // UL_HLWrite command, "$", the All mode code, "01", "04" and "00 00 00 00", in that
            // order.
            if (data) text += QString::fromLatin1(kWriteOnePage);
            if (list) text += pageByte(list);
            if (data) text += data->text();
            return text;
        };
        op.waitMs = row.waitMs;
        op.success = text(row.success);
        op.failure = text(row.failure);
        op.results = row.results;
        // No row on this page prints a blank line after success.
        op.blankLineAfterSuccess = false;
        connect(run, &QPushButton::clicked, this, [&workbench, op] { workbench.run(op); });
        // Each pass clicks the row's button, then waits the loop wait time plus the row's offset.
        // With a loop wait of 100, the read row waits up to 150 ms and ends early on a reply,
        // while the write row always waits 200 ms.
        connectRepeatLoop(workbench, repeat, {run}, row.wait, loopWaitPlus(workbench, row.waitOffsetMs));

        // Only the serial-number row is in the upper group, so a single separator follows it,
        // before Halt.
        if (row.group == Group::Upper) upperLines->addWidget(thinPanel(upper, "Panel9"));
    }

    // Halt (06): the same exchange as the MIFARE Classic page's.
    auto* haltLine = new QHBoxLayout;
    // Added after the loop so the Halt line sits below the serial-number row and its separator.
    haltLine->addWidget(label(upper, "Halt:"));
    QPushButton* halt = button(upper, "Button17", "Halt");
    haltLine->addWidget(halt);
    haltLine->addStretch();
    upperLines->addLayout(haltLine);
    upperLines->addWidget(thinPanel(upper, "Panel16"));
    // haltOperation() is called anew on each click and its result is run.
    connect(halt, &QPushButton::clicked, this, [&workbench] { workbench.run(haltOperation()); });

    layout->addWidget(upper);
    layout->addWidget(readWrite);
    layout->addStretch();
}

}  // namespace cardbench
