#include "tools/cardbench/pages/typeb_page.h"

#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/error_texts.h"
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
    bool onIdCard;         // in the resident ID card's group
    const char* rowLabel;  // beside the button; nullptr for none
    const char* button;
    const char* caption;
    bool enabled;          // the anticollision and reset buttons are disabled in the form
    const char* command;
    bool sendsCardId;      // the attrib sends Edit76 after the command byte
    bool fillsCardId;      // a reset puts the serial number it read into Edit76
    int waitMs;
    const char* success;
    bool blankLineAfterSuccess;
    std::vector<ResultLine> results;
    const char* failure;
    const char* repeatBox;  // nullptr: none
    LoopWait wait;
    int waitOffsetMs;
};

std::vector<TypeBRow> rows()
{
    const std::vector<ResultLine> answer{{text("卡片复位数据的长度为:"), 4, 4, false},
                                         {text("返回操作后的数据为:"), 5, ResultLine::kLastDataByte, true}};
    const std::vector<ResultLine> idNumber{{text("返回卡号为:"), 5, 12, true}};
    return {
        {false, nullptr, "Button31", "卡请求", true, "09", false, false, 500, "操作成功   ", true, answer, "操作失败   ",
         "CheckBox11", LoopWait::UntilReply, 10},
        {false, nullptr, "Button32", "防冲突", false, "09", false, false, 500, "操作成功   ", true, answer,
         "操作失败   ", nullptr, LoopWait::UntilReply, 0},
        {false, nullptr, "Button33", "Attrib", true, "0B", true, false, 500, "操作成功、复位成功   ", true, {},
         "操作失败   ", nullptr, LoopWait::UntilReply, 0},
        {false, nullptr, "Button34", "复位卡", false, "0C", false, true, 500, "操作成功   ", true,
         {{text("卡的序列号为："), 4, 7, true}}, "操作失败   ", nullptr, LoopWait::UntilReply, 0},
        {true, "读身份证ID号：     ", "Button19", "读取", true, "26", false, false, 1000, "操作成功   ", false, idNumber,
         "读卡号操作失败   ", "CheckBox13", LoopWait::Full, 0},
        {true, "读身份证文件ID号：   ", "Button22", "读取", true, "27", false, false, 1000, "操作成功   ", false,
         idNumber, "读卡号操作失败   ", "CheckBox14", LoopWait::Full, 0},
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
        op.command = [command = QString::fromLatin1(row.command), sendsCardId = row.sendsCardId, this] {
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
    const QString command = QStringLiteral("0D") + QStringLiteral("%1").arg(count, 2, 16, QLatin1Char('0')).toUpper() +
                            QString::fromStdString(digits);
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
