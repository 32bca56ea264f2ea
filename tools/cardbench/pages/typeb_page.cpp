#include "tools/cardbench/pages/typeb_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/error_texts.h"
#include "tools/common/presets.h"
#include "tools/common/time_text.h"

#include "protocol/codes.h"
#include "protocol/hex_text.h"

#include <QGridLayout>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kRawTransferWaitMs = 600;

// The raw transfer names a failed transfer's code with a list of its own (80 and 8F differ
// from the general one, and only the codes 80 to 96 have a text).
std::span<const tools::ErrorText> rawTransferErrorTexts()
{
    static constexpr tools::ErrorText table[] = {
        {"80", "参数设置成功.....\r\n"},
        {"81", "参数设置失败....\r\n"},
        {"82", "通讯超时 ....\r\n"},
        {"83", "卡不存在....\r\n"},
        {"84", "接收卡数据出错....\r\n"},
        {"85", "输入参数或者输入命令格式错误....\r\n"},
        {"87", "未知的错误....\r\n"},
        {"89", "The parameter of the command or the Format of the command Erro...\r\n"},
        {"8A", "在块初始化中出现错误...\r\n"},
        {"8B", "在防冲突过程中得到错误的序列号....\r\n"},
        {"8C", "密码认证没通过....\r\n"},
        {"8F", "Reader received unknown command....\r\n"},
        {"90", "卡不支持这个命令....\r\n"},
        {"91", "命令格式有错误....\r\n"},
        {"92", "在命令的FLAG参数中，不支持OPTION 模式....\r\n"},
        {"93", "要操作的BLOCK不存在....\r\n"},
        {"94", "要操作的对象已经别锁定，不能进行修改....\r\n"},
        {"95", "锁定操作不成功....\r\n"},
        {"96", "写操作不成功....\r\n"},
    };
    return table;
}

// A row of the page: its button, what the command carries, its report and its repeat box.
struct TypeBRow {
    bool onIdCard = false;           // in the resident ID card's group
    const char* rowLabel = nullptr;  // beside the button
    const char* button;
    const char* caption;
    bool enabled = true;             // the anticollision and reset buttons are disabled in the form
    reader::Command command;
    bool sendsCardId = false;        // the attrib sends Edit76 after the command byte
    bool fillsCardId = false;        // a reset puts the serial number it read into Edit76
    int waitMs;
    const char* success;
    bool blankLineAfterSuccess;
    std::vector<ResultLine> results;
    const char* failure;
    const char* repeatBox = nullptr;
    LoopWait wait = LoopWait::UntilReply;
    int waitOffsetMs = 0;
};

std::vector<TypeBRow> rows()
{
    using reader::Command;
    const std::vector<ResultLine> answer{{text("卡片复位数据的长度为:"), 4, 4, false},
                                         {text("返回操作后的数据为:"), 5, ResultLine::kLastDataByte, true}};
    const std::vector<ResultLine> idNumber{{text("返回卡号为:"), 5, 12, true}};
    return {
        {.button = "Button31",
         .caption = "卡请求",
         .command = Command::TypeB_Request,
         .waitMs = 500,
         .success = "操作成功   ",
         .blankLineAfterSuccess = true,
         .results = answer,
         .failure = "操作失败   ",
         .repeatBox = "CheckBox11",
         .wait = LoopWait::UntilReply,
         .waitOffsetMs = 10},
        {.button = "Button32",
         .caption = "防冲突",
         .enabled = false,
         .command = Command::TypeB_Request,
         .waitMs = 500,
         .success = "操作成功   ",
         .blankLineAfterSuccess = true,
         .results = answer,
         .failure = "操作失败   "},
        {.button = "Button33",
         .caption = "Attrib",
         .command = Command::SelectType_B,
         .sendsCardId = true,
         .waitMs = 500,
         .success = "操作成功、复位成功   ",
         .blankLineAfterSuccess = true,
         .results = {},
         .failure = "操作失败   "},
        {.button = "Button34",
         .caption = "复位卡",
         .enabled = false,
         .command = Command::Request_AB,
         .fillsCardId = true,
         .waitMs = 500,
         .success = "操作成功   ",
         .blankLineAfterSuccess = true,
         .results = {{text("卡的序列号为："), 4, 7, true}},
         .failure = "操作失败   "},
        {.onIdCard = true,
         .rowLabel = "读身份证ID号：     ",
         .button = "Button19",
         .caption = "读取",
         .command = Command::TYPEB_SFZSNR,
         .waitMs = 1000,
         .success = "操作成功   ",
         .blankLineAfterSuccess = false,
         .results = idNumber,
         .failure = "读卡号操作失败   ",
         .repeatBox = "CheckBox13",
         .wait = LoopWait::Full},
        {.onIdCard = true,
         .rowLabel = "读身份证文件ID号：   ",
         .button = "Button22",
         .caption = "读取",
         .command = Command::TYPEB_SFZFILEID,
         .waitMs = 1000,
         .success = "操作成功   ",
         .blankLineAfterSuccess = false,
         .results = idNumber,
         .failure = "读卡号操作失败   ",
         .repeatBox = "CheckBox14",
         .wait = LoopWait::Full},
    };
}

}  // namespace

TypeBPage::TypeBPage(Workbench& workbench, QWidget* parent) : QWidget(parent), workbench_(workbench)
{
    setObjectName(QStringLiteral("TabSheet5"));
    auto* layout = new QVBoxLayout(this);
    QGroupBox* typeB = group(this, "GroupBox21", "ISO14443 Type-B Commands");
    QGroupBox* idCard = group(this, "GroupBox22", "第二代居民身份证");
    auto* typeBGrid = new QGridLayout(typeB);
    auto* idCardGrid = new QGridLayout(idCard);

    cardId_ = edit(typeB, "Edit76", "41 30 0A 10");
    cardId_->setToolTip(QStringLiteral("insert card number"));
    rawData_ = edit(typeB, "Edit77", "05 00 00");
    rawData_->setToolTip(QStringLiteral("data"));

    for (const TypeBRow& row : rows()) {
        QGroupBox* box = row.onIdCard ? idCard : typeB;
        QGridLayout* grid = row.onIdCard ? idCardGrid : typeBGrid;
        const int line = grid->rowCount();
        if (row.rowLabel) grid->addWidget(label(box, row.rowLabel), line, 0);
        if (row.sendsCardId) {
            grid->addWidget(label(box, "请输入卡ID号码：         "), line, 0);
            grid->addWidget(cardId_, line, 1);
        }
        QPushButton* run = button(box, row.button, row.caption);
        run->setEnabled(row.enabled);
        grid->addWidget(run, line, 2);
        grid->addWidget(thinPanel(box, nullptr), line + 1, 0, 1, 4);

        Operation op;
        op.command = [command = tools::commandText(row.command), sendsCardId = row.sendsCardId, this] {
            return sendsCardId ? command + cardId_->text() : command;
        };
        op.waitMs = row.waitMs;
        op.success = text(row.success);
        op.failure = text(row.failure);
        op.blankLineAfterSuccess = row.blankLineAfterSuccess;
        op.results = row.results;
        if (row.fillsCardId) {
            // After its result line, for the next attrib.
            op.moreSuccessLines = [this] {
                cardId_->setText(workbench_.replyBytes(4, 7));
                return QStringList{};
            };
        }
        connect(run, &QPushButton::clicked, this, [this, op] { workbench_.run(op); });
        if (row.repeatBox) {
            QCheckBox* repeat = checkBox(box, row.repeatBox, "连续读      ");
            grid->addWidget(repeat, line, 3);
            connectRepeatLoop(workbench_, repeat, {run}, row.wait, loopWaitPlus(workbench_, row.waitOffsetMs));
        }
    }

    // The raw transfer: its own frame and report.
    const int line = typeBGrid->rowCount();
    typeBGrid->addWidget(label(typeB, "数据：    "), line, 0);
    typeBGrid->addWidget(rawData_, line, 1);
    QPushButton* transfer = button(typeB, "Button36", "发送数据");
    typeBGrid->addWidget(transfer, line, 2);
    connect(transfer, &QPushButton::clicked, this, &TypeBPage::transferRaw);

    layout->addWidget(typeB);
    layout->addWidget(idCard);
    layout->addStretch();
}

void TypeBPage::transferRaw()
{
    // The frame of command 0D, the count byte n and n data bytes is the one Send builds from
    // them; an odd last digit is left out of n and of the data alike, so LEN and the BCC
    // describe what goes out.
    std::string digits = reader::keepHexDigits(rawData_->text().toStdString());
    digits.resize(digits.size() / 2 * 2);
    // More than 248 data bytes do not fit the transmit buffer whatever the count byte says:
    // Send refuses them with a log line and sends nothing.
    const std::size_t count = std::min<std::size_t>(digits.size() / 2, 0xFF);
    const QString command = tools::commandText(reader::Command::TypeB_TransCOS) +
                            tools::byteText(static_cast<std::uint8_t>(count)) + QString::fromStdString(digits);
    if (workbench_.send(command) == tools::SendOutcome::Refused) return;
    workbench_.delay(kRawTransferWaitMs);

    const QString time = tools::clockTextNow();
    const tools::Reply& reply = workbench_.reply();
    if (!reply.empty() && !reply.intact()) {
        workbench_.log(Workbench::garbledLine() + time + kLineEnd);
        return;
    }
    if (reply.status() == reader::code(reader::ReaderStatus::Success)) {
        workbench_.log(text("操作成功   ") + time);
        workbench_.log(text("操作后的数据串为：") + workbench_.replyBytes(4, ResultLine::kLastDataByte) + kLineEnd);
        return;
    }
    workbench_.log(text("操作失败   ") + time);
    if (reply.empty()) {
        workbench_.log(text("无数据接收..\r\n"));
        return;
    }
    const QString reason = tools::errorMessage(rawTransferErrorTexts(), workbench_.replyBytes(4, 4));
    if (!reason.isEmpty()) workbench_.log(reason);
}

}  // namespace cardbench
