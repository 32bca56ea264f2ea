#include "tools/cardbench/pages/ultralight_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

namespace {

// One operation button of the page with its Idle/All pair (UltralightMode 00/01), its page
// list (none for the serial number) and its repeat box.
enum class Group { Upper, Read, Write };

struct UltralightRow {
    Group group;                 // the group box the row sits in
    const char* rowLabel;        // beside the button; nullptr for none
    const char* button;
    const char* caption;
    const char* command;
    const char* idle;
    const char* all;
    const char* pageList;        // nullptr: no page byte
    int pageAtStart;
    const char* dataEdit;        // nullptr: no data bytes
    const char* dataText;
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
constexpr int kPages = 16;

std::vector<UltralightRow> rows()
{
    return {
        {Group::Upper, "Read  Card series number:  ", "Button55", "Read", "E3", "Uli", "Ula", nullptr, 0, nullptr,
         nullptr, 300, "读卡号 操作成功   ", {{text("卡号为:"), 4, 10, true}}, "读卡ID号操作失败   ", "CheckBox8",
         "连续读      ", LoopWait::UntilReply, 10},
        {Group::Read, nullptr, "Button18", "读卡", "E0", "Ulii", "Ulaa", "ListBox1", 0, nullptr, nullptr, 800,
         "读卡 操作成功   ", {{text("读卡返回数据为: "), 4, 19, false}, {text("卡ID号为:"), 20, 26, true}},
         "读卡失败   ", "CheckBox9", "连续读      ", LoopWait::UntilReply, 50},
        {Group::Write, nullptr, "Button54", "Write", "E1", "Uliii", "Ulaaa", "ListBox2", 4, "Edit56", "00 00 00 00",
         500, "写卡操作成功   ", {{text("卡号为:"), 4, 10, true}}, "写卡操作失败   ", "CheckBox10", "连续写      ",
         LoopWait::Full, 100},
    };
}

// A page list: "00" to "15", read as decimal numbers.
QListWidget* pageList(QWidget* parent, const char* name, int selected)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    for (int page = 0; page < kPages; ++page) list->addItem(QStringLiteral("%1").arg(page, 2, 10, QLatin1Char('0')));
    list->setCurrentRow(selected);
    list->setMaximumHeight(90);
    return list;
}

// The selected item of a page list as the page byte: "10" sends 0A.
QString pageByte(const QListWidget* list)
{
    const QListWidgetItem* item = list->currentItem();
    const int page = item ? item->text().toInt() : 0;
    return QStringLiteral("%1").arg(page, 2, 16, QLatin1Char('0')).toUpper();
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
        QLineEdit* data = row.dataEdit ? edit(box, row.dataEdit, row.dataText) : nullptr;
        if (data) lines->addWidget(data);

        auto* controls = new QHBoxLayout;
        if (row.rowLabel) controls->addWidget(label(box, row.rowLabel));
        QPushButton* run = button(box, row.button, row.caption);
        controls->addWidget(run);
        auto* modeBox = new QWidget(box);  // the pair's own box: one radio of each pair is chosen
        auto* modeLine = new QHBoxLayout(modeBox);
        modeLine->setContentsMargins(0, 0, 0, 0);
        QRadioButton* idle = radio(modeBox, row.idle, "Idle", true);
        QRadioButton* all = radio(modeBox, row.all, "All");
        modeLine->addWidget(idle);
        modeLine->addWidget(all);
        controls->addWidget(modeBox);
        QCheckBox* repeat = checkBox(box, row.repeatBox, row.repeatCaption);
        controls->addWidget(repeat);
        controls->addStretch();
        lines->addLayout(controls);

        Operation op;
        op.command = [command = QString::fromLatin1(row.command), idle, all, list, data] {
            QString text = command;
            if (idle->isChecked()) text += QStringLiteral("$00");
            if (all->isChecked()) text += QStringLiteral("$01");
            if (data) text += QString::fromLatin1(kWriteOnePage);
            if (list) text += pageByte(list);
            if (data) text += data->text();
            return text;
        };
        op.waitMs = row.waitMs;
        op.success = text(row.success);
        op.failure = text(row.failure);
        op.results = row.results;
        op.blankLineAfterSuccess = false;
        connect(run, &QPushButton::clicked, this, [&workbench, op] { workbench.run(op); });
        connectRepeatLoop(workbench, repeat, {run}, row.wait, loopWaitPlus(workbench, row.waitOffsetMs));

        if (row.group == Group::Upper) upperLines->addWidget(thinPanel(upper, "Panel9"));
    }

    // Halt (06): the same exchange as the MIFARE Classic page's.
    auto* haltLine = new QHBoxLayout;
    haltLine->addWidget(label(upper, "Halt:"));
    QPushButton* halt = button(upper, "Button17", "Halt");
    haltLine->addWidget(halt);
    haltLine->addStretch();
    upperLines->addLayout(haltLine);
    upperLines->addWidget(thinPanel(upper, "Panel16"));
    connect(halt, &QPushButton::clicked, this, [&workbench] { workbench.run(haltOperation()); });

    layout->addWidget(upper);
    layout->addWidget(readWrite);
    layout->addStretch();
}

}  // namespace cardbench
