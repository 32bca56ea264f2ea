// What every page of the workbench uses: the exchange (Send, SendHex, ReplyHex), the waits
// (Delay, Delayy), the report pattern every operation writes (ReplyReport), the address of
// the frames (setadd), the loop wait time (Edit22) and the log pane.
#pragma once

#include "tools/common/reader_exchange.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;

namespace cardbench {

class WorkbenchLogPane;

// A result line: label, then reply bytes first..last of ReplyHex.
struct ResultLine {
    static constexpr int kLastDataByte = -1;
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
    // Delay: until ReplyHex is non-empty or `ms` have passed; returns its length.
    int delay(int ms);
    // Delayy: `ms`, handling events.
    void delayy(int ms);

    const std::string& replyHex() const { return exchange_.replyHex(); }
    void clearReply() { exchange_.clearReply(); }
    // Whether ReplyHex holds a reply whose start, end and BCC are right.
    bool replyIntact() const { return exchange_.replyIntact(); }
    // Bytes received on the serial port join ReplyHex; a card report found in them leaves it.
    void appendToReply(const std::string& hex) { exchange_.appendToReply(hex); }
    void replaceReplyTail(const std::string& tail, const std::string& replacement)
    {
        exchange_.replaceReplyTail(tail, replacement);
    }
    // Reply bytes first..last (kLastDataByte: up to the BCC) as uppercase hex; short or
    // empty when the reply is shorter.
    QString replyBytes(int first, int last) const;

    // Runs one operation: refusal check, Send, Delay, ReplyReport.
    void run(const Operation& operation);
    // ReplyReport on what ReplyHex holds now.
    void report(const Operation& operation);

    void log(const QString& line);
    WorkbenchLogPane& logPane() { return log_; }

    // The address combo setadd (its text is the address of every frame).
    void setAddressSelector(QComboBox* selector) { addressSelector_ = selector; }
    QComboBox* addressSelector() const { return addressSelector_; }
    // The loop wait time Edit22, in ms; 0 before the edit exists.
    void setLoopWaitEdit(QLineEdit* edit) { loopWaitEdit_ = edit; }
    int loopWaitMs() const;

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
    std::uint8_t address() const;

    WorkbenchLogPane& log_;
    tools::ReaderExchange exchange_;
    QComboBox* addressSelector_ = nullptr;
    QLineEdit* loopWaitEdit_ = nullptr;
    bool loopsEnded_ = false;
};

}  // namespace cardbench
