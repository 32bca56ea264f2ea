// What every page of the workbench uses: the exchange (Send, SendHex, ReplyHex), the waits
// (Delay, Delayy), the report pattern every operation writes (ReplyReport), the address of
// the frames and the loop wait time as the panels that hold them (setadd, Edit22) give them,
// and the log pane.
#pragma once

#include "tools/common/reader_exchange.h"

#include <cstdint>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace cardbench {

class WorkbenchLogPane;

// A result line: label, then reply bytes first..last, within the reply's data bytes.
struct ResultLine {
    static constexpr int kLastDataByte = -1;  // up to the last data byte, LEN + 2
    QString label;
    int firstByte;
    int lastByte;
    bool blankLineAfter;  // the line ends in CR LF
};

// One operation of a page: a row of the page's table.
struct Operation {
    std::function<QString()> command;   // command byte and data as hexadecimal text
    int waitMs = 300;
    QString success;                    // S: followed by the time
    QString failure;                    // F: followed by the time, then the error's text
    std::vector<ResultLine> results;
    bool blankLineAfterSuccess = true;  // the success line ends in CR LF
    // Lines after the result lines, read from the reply (the card count of the card-number row).
    std::function<QStringList()> moreSuccessLines;
    // Replaces the success line and result lines (the address read's one line).
    std::function<QStringList(const QString& time)> successLinesInstead;
    // A reason to send nothing: the line to log instead of the exchange.
    std::function<std::optional<QString>()> refusal;
};

// Halt (06): the same exchange, texts and wait on the MIFARE Classic and Ultralight pages.
Operation haltOperation();

class Workbench {
public:
    explicit Workbench(WorkbenchLogPane& log);

    // Send: frames the command text for the address in setadd and exchanges it.
    tools::SendOutcome send(const QString& commandText);
    // SendHex: exchanges a whole frame text.
    tools::SendOutcome sendHex(const QString& frameText);
    // Delay: until a reply is there or `ms` have passed.
    void delay(int ms);
    // Delayy: `ms`, handling events.
    void delayy(int ms);

    // The last reply; empty from the start of an exchange until a reply arrives.
    const tools::Reply& reply() const { return exchange_.reply(); }
    void clearReply() { exchange_.clearReply(); }
    // Reply bytes first..last (kLastDataByte: up to the last data byte) as uppercase hex,
    // within the reply's data bytes: short or empty when the reply is shorter.
    QString replyBytes(int first, int last) const;

    // Runs one operation: refusal check, Send, Delay, ReplyReport.
    void run(const Operation& operation);
    // ReplyReport on what ReplyHex holds now.
    void report(const Operation& operation);

    void log(const QString& line);
    WorkbenchLogPane& logPane() { return log_; }

    // The address of every frame (setadd's text). A change is passed to `shown`, the control
    // that shows the address.
    void setAddress(std::uint8_t address);
    std::uint8_t address() const { return address_; }
    void onAddressChange(std::function<void(std::uint8_t)> shown) { addressShown_ = std::move(shown); }
    // The loop wait time (Edit22), in ms.
    void setLoopWaitMs(int ms) { loopWaitMs_ = ms; }
    int loopWaitMs() const { return loopWaitMs_; }

    void setDebugMode(bool on) { exchange_.setDebugMode(on); }

    // Closing the window ends every repeat loop after its pass.
    void endLoops() { loopsEnded_ = true; }
    bool loopsEnded() const { return loopsEnded_; }

    // The refusal line for a block write (command text "21...") that would lock a sector.
    std::optional<QString> trailerWriteRefusal(const QString& commandText) const;
    static QString trailerRefusalLine(std::size_t sector, bool lengthWrong);

    // The lines of the report (fixed texts).
    static QString noReplyLine();
    static QString garbledLine();

private:
    WorkbenchLogPane& log_;
    tools::ReaderExchange exchange_;
    std::uint8_t address_ = 0x00;
    std::function<void(std::uint8_t)> addressShown_;
    int loopWaitMs_ = 100;
    bool loopsEnded_ = false;
};

}  // namespace cardbench
