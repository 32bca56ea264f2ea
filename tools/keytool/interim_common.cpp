// INTERIM: stands in for tools/common until it is merged.
#include "tools/keytool/key_change_window.h"

#include "protocol/frame.h"
#include "protocol/hex_text.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLocale>
#include <QTextCursor>
#include <QTextEdit>
#include <QTime>

#include <dlfcn.h>

#include <array>
#include <cstring>

namespace keytool {

// Clears the previous reply, keeps only the hexadecimal digits of the command text and sends the
// first byte as the command with the rest as its data. It returns false only when nothing was
// parsed or the frame was refused. A missing library, a missing symbol, a short write or a reply
// under 5 bytes all return true with replyHex_ left empty, so waitForReply then runs until its
// deadline.
bool KeyChangeWindow::send(const std::string& commandText, const QString& sectorText, bool write)
{
    replyHex_.clear();
    std::string digits = reader::keepHexDigits(commandText);
    auto data = reader::hexPairsToBytes(digits);
    if (data.empty()) return false;
    auto frame = reader::buildFrame(reader::Carrier::Usb, 0, data[0], std::span(data).subspan(1));
    // Frames that are empty or over 255 bytes are refused with the sector and direction passed
    // through to refuse.
    if (frame.empty() || frame.size() > 255) {
        refuse("refused...the frame would pass 255 bytes, nothing sent!", sectorText, write);
        return false;
    }
    using Proc = int (*)(int, int, unsigned char*);
    void* lib = dlopen("usb.so", RTLD_NOW);
    if (!lib) return true;
    auto w = reinterpret_cast<Proc>(dlsym(lib, "hidWriteData"));
    auto r = reinterpret_cast<Proc>(dlsym(lib, "hidReadData"));
    if (!w || !r) return true;
    // The write counts only when it reports every frame byte written.
    if (w(0, static_cast<int>(frame.size()), frame.data()) != static_cast<int>(frame.size())) return true;
    std::array<unsigned char, 257> reply;
    reply.fill(0);
    // Up to 245 bytes are read into a zeroed 257-byte buffer.
    int n = r(0, 245, reply.data());
    if (n < 5) return true;
    // Byte 2 gives the reply length less 5, for example 3 gives 8 bytes, capped at the bytes
    // actually read.
    std::size_t len = reply[2] + 5u;
    replyHex_ = reader::bytesToHex(std::span(reply).first(std::min<std::size_t>(len, n)));
    return true;
}

bool KeyChangeWindow::replyFrameIntact() const
{
    auto bytes = reader::hexPairsToBytes(replyHex_);
    // bytes[0] is read only after the frame check has passed.
    return reader::checkHidReply(bytes) == reader::HidReplyCheck::Ok && bytes[0] == 0xAA;
}

// Runs at least one event round, then keeps going without sleeping until a reply is stored or ms
// have passed.
void KeyChangeWindow::waitForReply(int ms)
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents();
    } while (replyHex_.empty() && t.elapsed() < ms);
}

// With pauseMs_ zero or negative, this still runs one event round.
void KeyChangeWindow::pause()
{
    QElapsedTimer t;
    t.start();
    do {
        QCoreApplication::processEvents();
    } while (t.elapsed() < pauseMs_);
}

QString KeyChangeWindow::errorCodeText(const QString& code)
{
    static const std::pair<const char*, const char*> table[] = {
        {"80", "Command OK....."},
        {"81", "Command FAILURE...."},
        {"82", "Reader reply time out error...."},
        {"83", "the card do not exist...."},
        {"84", "the data is error...."},
        {"85", "Reader received unknown command...."},
        {"87", "error...."},
        {"89", "The parameter of the command or the Format of the command Erro..."},
        {"8A", "Some Erro appear in the card InitVal process..."},
        {"8B", "Get The Wrong Snr during anticollison loop...."},
        {"8C", "The authentication failure...."},
        {"8F", "Reader received unknown command...."},
        {"90", "The Card do not support this command...."},
        {"91", "The Foarmat Of  The Command Erro...."},
        {"92", "Do not support Option mode...."},
        {"93", "The Block Do Not Exist...."},
        {"94", "The Object have been locked...."},
        {"95", "The lock Operation Do Not Success...."},
        {"96", "The Operation Do Not Success...."},
    };
    // Exact, case-sensitive match, so "8c" or any unlisted code gives an empty string.
    for (auto [key, text] : table)
        if (code == key) return text;
    return {};
}

QString KeyChangeWindow::timeText() const
{
    // The C locale keeps the AM/PM marker in English, and with AP present hh counts 12 hours, so
    // 14:05:09 gives "02:05:09 PM".
    return QLocale::c().toString(QTime::currentTime(), "hh:mm:ss AP");
}

void KeyChangeWindow::addLogLine(const QString& text, const QColor& colour)
{
    QTextCursor c(log_->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    if (colour.isValid()) f.setForeground(colour);
    const bool closes = text.endsWith("\r\n");
    // Each call starts a new line unless the log is empty. A trailing "\r\n" is dropped from the
    // text and adds an empty line after it. An invalid colour keeps the default text colour.
    if (!log_->document()->isEmpty()) c.insertBlock();
    c.insertText(closes ? text.chopped(2) : text, f);
    if (closes) c.insertBlock();
}

void KeyChangeWindow::saveLog() {}

}  // namespace keytool
