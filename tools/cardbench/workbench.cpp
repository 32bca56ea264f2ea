/*
 * Carries out the operation rows that pages define and writes the outcome to the log pane. run
 * checks the row's refusal, sends its command framed for the current address, waits until a reply
 * appears or the row's wait runs out, then report sorts the reply into no reply, garbled, failure
 * with the error text for reply byte 4, or success with its result lines. The address is kept here
 * and passed to the registered control only when it changes.
 */
#include "tools/cardbench/workbench.h"

#include "tools/cardbench/log_pane.h"
#include "tools/cardbench/widgets.h"
#include "tools/common/error_texts.h"
#include "tools/common/presets.h"
#include "tools/common/time_text.h"
#include "tools/common/trailer_guard.h"
#include "tools/common/waits.h"

#include "protocol/codes.h"
#include "protocol/hex_text.h"

namespace cardbench {

using widgets::text;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kPumpsPerPass = 4;

tools::ExchangeTexts exchangeTexts()
{
    return {text("无有效数据，请检查设备是否联接...."),
            text("无法加载usb库，或其中缺少hidWriteData、hidReadData，未能通讯...."),
            text("命令超过255字节的发送缓冲区，未发送...."),
            text("发送..."),
            text("接收...")};
}

}  // namespace

// The exchange's log callback goes through log_, so exchange lines and report lines land in the
// same pane.
Workbench::Workbench(WorkbenchLogPane& log)
    : log_(log), exchange_(exchangeTexts(), [this](const QString& line) { log_.addLine(line); })
{
}

Operation haltOperation()
{
    Operation op;
    op.command = [] { return tools::commandText(reader::Command::MF_Halt); };
    op.waitMs = 300;
    op.success = text("HALT操作成功   ");
    op.failure = text("HALT操作失败   ");
    return op;
}

QString Workbench::noReplyLine() { return text("通讯错误，没有接收到数据..   "); }
QString Workbench::garbledLine() { return text("数据丢包，流水校验出错   "); }

void Workbench::log(const QString& line) { log_.addLine(line); }

void Workbench::setAddress(std::uint8_t address)
{
    // An equal address returns early, so the shown control is not told again, and a setAddress it
    // makes back with the same value ends here.
    if (address == address_) return;
    address_ = address;
    if (addressShown_) addressShown_(address);
}

tools::SendOutcome Workbench::send(const QString& commandText)
{
    return exchange_.send(address_, commandText.toStdString());
}

tools::SendOutcome Workbench::sendHex(const QString& frameText)
{
    return exchange_.sendHex(frameText.toStdString());
}

void Workbench::delay(int ms)
{
    tools::waitForReply(ms, [this] { return !reply().empty(); }, kPumpsPerPass);
}

void Workbench::delayy(int ms) { tools::pauseFor(ms); }

QString Workbench::replyBytes(int first, int last) const
{
    if (first < 0) return {};
    // kLastDataByte maps to SIZE_MAX and any other negative last to 0, so (3, kLastDataByte) asks
    // dataHex for every data byte from 3 on.
    const std::size_t to = last == ResultLine::kLastDataByte ? SIZE_MAX : std::size_t(std::max(last, 0));
    return QString::fromStdString(reply().dataHex(std::size_t(first), to));
}

void Workbench::run(const Operation& operation)
{
    if (operation.refusal) {
        if (std::optional<QString> line = operation.refusal()) {
            log(*line);
            return;
        }
    }
    // A Refused send skips the wait and the report, so this method logs nothing more for it.
    if (send(operation.command()) == tools::SendOutcome::Refused) return;
    delay(operation.waitMs);
    report(operation);
}

void Workbench::report(const Operation& operation)
{
    const QString time = tools::clockTextNow();
    const tools::Reply& reply = exchange_.reply();
    if (reply.empty()) {
        log(noReplyLine() + time + kLineEnd);
        return;
    }
    const std::optional<std::uint8_t> status = reply.status();
    const bool success = status == reader::code(reader::ReaderStatus::Success);
    // Only an intact reply whose status is Success or Failure goes on; any other status byte is
    // logged as garbled too.
    if (!reply.intact() || !(success || status == reader::code(reader::ReaderStatus::Failure))) {
        log(garbledLine() + time + kLineEnd);
        return;
    }
    if (!success) {
        log(operation.failure + time);
        // Reply byte 4 alone picks the error text.
        log(tools::errorMessage(tools::workbenchErrorTexts(), replyBytes(4, 4)) + kLineEnd);
        return;
    }
    // A row with successLinesInstead skips the success line, results and moreSuccessLines.
    if (operation.successLinesInstead) {
        for (const QString& line : operation.successLinesInstead(time)) log(line);
        return;
    }
    log(operation.success + time + (operation.blankLineAfterSuccess ? kLineEnd : QString()));
    for (const ResultLine& result : operation.results)
        log(result.label + replyBytes(result.firstByte, result.lastByte) + (result.blankLineAfter ? kLineEnd : QString()));
    if (operation.moreSuccessLines)
        for (const QString& line : operation.moreSuccessLines()) log(line);
}

QString Workbench::trailerRefusalLine(std::size_t sector, bool lengthWrong)
{
    const QString reason = lengthWrong ? text("扇区%1的控制块不是16字节（密码A 6、控制字节4、密码B 6），")
                                       : text("扇区%1的控制字节取反校验不符，");
    return reason.arg(sector) + text("写入会永久锁死该扇区，未发送   ") + tools::clockTextNow() + kLineEnd;
}

std::optional<QString> Workbench::trailerWriteRefusal(const QString& commandText) const
{
    // Only the hex digits of the command text count, and byte 0, the command byte, is dropped
    // before the trailer check; text that yields no bytes is never refused.
    std::vector<std::uint8_t> bytes = reader::hexPairsToBytes(reader::keepHexDigits(commandText.toStdString()));
    if (bytes.empty()) return std::nullopt;
    auto fault = tools::unsafeTrailerWrite(std::span(bytes).subspan(1));
    if (!fault) return std::nullopt;
    return trailerRefusalLine(fault->sector, fault->kind == tools::TrailerFault::Kind::Length);
}

}  // namespace cardbench
