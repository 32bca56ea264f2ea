// Read, Write and AUTO of the key-change utility: the sector trailer of one sector or of all
// sixteen, read with command 20 and written with command 21, each outcome reported in the
// result panel and the log by the tables below.
#include "tools/keytool/key_change_window.h"

#include "tools/common/error_texts.h"
#include "tools/common/time_text.h"
#include "tools/common/trailer_guard.h"
#include "tools/common/waits.h"

#include "protocol/codes.h"
#include "protocol/hex_text.h"
#include "protocol/mifare_classic.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <array>
#include <optional>

namespace keytool {
namespace {

constexpr int kReadWaitMs = 380;
constexpr int kWriteOneWaitMs = 380;
constexpr int kWriteAllWaitMs = 360;
constexpr int kPumpsPerPass = 1;
constexpr std::uint8_t kDeviceAddress = 0x00;
constexpr std::size_t kKeyDigits = 2 * reader::classic::kKeySize;
const QString kAll = "ALL";

std::uint8_t trailerBlock(int sector)
{
    return static_cast<std::uint8_t>(reader::classic::trailerOfSector(static_cast<std::size_t>(sector)));
}

}  // namespace

// How one outcome is reported. Texts take {sector} and {time}.
struct OutcomeRow {
    enum class Extra { None, ErrorCodeText, TrailerFields };
    const QColor* colour = nullptr;  // null: the panel keeps its colour
    const char* caption = nullptr;   // null: the panel keeps its caption
    const char* line = nullptr;      // null: no line
    bool red = false;
    Extra extra = Extra::None;
    bool emptyReply = false;
    bool pause = false;
    bool startBlink = false;
    bool goOn = true;  // a run over ALL goes on with the next sector
};

namespace {

using Extra = OutcomeRow::Extra;
using Table = std::array<OutcomeRow, 4>;  // by Outcome: no reply, key error, success, check error

const QColor* const kGradient = &panel_colour::GradientActiveCaption;
const QColor* const kLime = &panel_colour::Lime;
const QColor* const kRed = &panel_colour::Red;
const QColor* const kYellow = &panel_colour::Yellow;

const Table kReadOne = {{
    {.colour = kRed, .caption = "no data receive!",
     .line = "Error...no data receive the block is {sector}     {time}\r\n", .red = true},
    {.colour = kGradient, .caption = "key error!", .line = "the block is {sector}", .extra = Extra::ErrorCodeText,
     .emptyReply = true},
    {.colour = kLime, .caption = "success", .line = "success....the block is {sector}", .extra = Extra::TrailerFields,
     .emptyReply = true},
    {.colour = kGradient, .caption = "check sum error!"},
}};

const Table kReadAll = {{
    {.colour = kRed, .caption = "no data receive,the block is  {sector}",
     .line = "Error...no data receive,the block is {sector}     {time}\r\n", .red = true, .pause = true},
    {.colour = kGradient, .caption = "key error,the block is  {sector}", .line = "the block is  {sector}",
     .extra = Extra::ErrorCodeText, .pause = true},
    {.colour = kLime, .caption = "success,the block is  {sector}", .line = "success,the block is  {sector}",
     .extra = Extra::TrailerFields, .emptyReply = true, .pause = true},
    {},  // the panel and the log stay as they are; the next sector follows at once
}};

const Table kWriteOne = {{
    {.colour = kRed, .caption = "no data receive!block is {sector}", .line = "error...no data receive...!     {time}\r\n",
     .red = true, .pause = true, .startBlink = true},
    {.colour = kGradient, .caption = "key error,block is {sector}", .extra = Extra::ErrorCodeText, .emptyReply = true,
     .pause = true, .startBlink = true},
    {.colour = kLime, .caption = "success", .line = "success!...the block is {sector}     {time}\r\n",
     .emptyReply = true, .pause = true},
    {.colour = kYellow, .caption = "check sum error", .line = "check sum error!...     {time}\r\n",
     .emptyReply = true, .pause = true},
}};

const Table kWriteAll = {{
    {.colour = kRed, .caption = "no data receive!block is {sector}", .line = "error...no data receive...!     {time}\r\n",
     .red = true, .pause = true, .startBlink = true, .goOn = false},
    {.colour = kGradient, .caption = "key error,block is {sector}", .extra = Extra::ErrorCodeText, .emptyReply = true,
     .pause = true, .startBlink = true, .goOn = false},
    {.colour = kLime, .caption = "success", .line = "success!..the block is {sector}     {time}\r\n",
     .emptyReply = true, .pause = true},
    {.colour = kYellow, .caption = "check sum error", .line = "check sum error!...     {time}\r\n",
     .emptyReply = true, .pause = true, .goOn = false},
}};

const OutcomeRow& rowOf(const Table& table, Outcome outcome)
{
    return table[static_cast<std::size_t>(outcome)];
}

}  // namespace

QString KeyChangeWindow::selectedSector() const
{
    const QListWidgetItem* item = sectorList_->currentItem();
    return item ? item->text() : QString();
}

std::string KeyChangeWindow::readCommandText(int sector, std::uint8_t mode, const QString& key) const
{
    std::string text;
    reader::appendHex(text, reader::code(reader::Command::MF_Read));
    reader::appendHex(text, mode);
    reader::appendHex(text, 1);  // one block
    reader::appendHex(text, trailerBlock(sector));
    return text + key.toStdString();  // as typed: the frame keeps only its digits
}

void KeyChangeWindow::readTrailers()
{
    const bool keyB = presentCode_.withKeyB->isChecked();
    const std::uint8_t mode = reader::mifare_mode::make(false, keyB);
    const QString key = (keyB ? presentCode_.keyB : presentCode_.keyA)->currentText();
    const QString item = selectedSector();
    if (item == kAll) {
        for (int sector = 0; sector < kSectorCount; ++sector) {
            const QString sectorText = QString::number(sector);
            if (!send(readCommandText(sector, mode, key), sectorText, false)) return;
            waitForReply(kReadWaitMs);
            report(rowOf(kReadAll, classifyReply(exchange_.reply())), sectorText);
        }
        return;
    }
    bool isSector = false;
    const int sector = item.toInt(&isSector);
    if (!isSector) return;
    if (!send(readCommandText(sector, mode, key), item, false)) return;
    waitForReply(kReadWaitMs);
    report(rowOf(kReadOne, classifyReply(exchange_.reply())), item);
}

void KeyChangeWindow::writeTrailers()
{
    const QString item = selectedSector();
    if (item == kAll) {
        for (int sector = 0; sector < kSectorCount && writeSectorOfAll(sector); ++sector) {
        }
        return;
    }
    bool isSector = false;
    const int sector = item.toInt(&isSector);
    if (!isSector) return;
    const std::optional<std::string> command = writeCommandText(sector, item);
    if (!command || !send(*command, item, true)) return;
    waitForReply(kWriteOneWaitMs);
    report(rowOf(kWriteOne, classifyReply(exchange_.reply())), item);
}

bool KeyChangeWindow::writeSectorOfAll(int sector)
{
    const QString sectorText = QString::number(sector);
    blinkTimer_->stop();
    resultPanel_->show();
    resultPanel_->repaint();
    const std::optional<std::string> command = writeCommandText(sector, sectorText);
    if (!command || !send(*command, sectorText, true)) return false;
    setResultPanel(panel_colour::GradientActiveCaption, "result...write " + sectorText);
    resultPanel_->repaint();
    waitForReply(kWriteAllWaitMs);
    setResultPanelColour(panel_colour::Lime);
    if (sector == kSectorCount - 1) {
        resultPanel_->setText("result");
        blinkTimer_->start();
        resultPanel_->repaint();
    }
    const OutcomeRow& row = rowOf(kWriteAll, classifyReply(exchange_.reply()));
    report(row, sectorText);
    return row.goOn;
}

// The present key and the new trailer of a Write, taken from the window. A trailer that is
// not Key A 6 + access bytes 4 + Key B 6 bytes, or whose access bits contradict their inverted
// copies, would block the sector of a real card for ever; a present key of other than 12
// digits would shift the trailer within the frame. Either is refused with nothing sent.
std::optional<std::string> KeyChangeWindow::writeCommandText(int sector, const QString& sectorText)
{
    const bool keyB = futureCode_.withKeyB->isChecked();
    const std::string presentKey = (keyB ? presentCode_.keyB : presentCode_.keyA)->currentText().toStdString();
    const std::string keyA = futureCode_.keyA->currentText().toStdString();
    const std::string access = futureCode_.accessBytes->text().toStdString();
    const std::string newKeyB = futureCode_.keyB->currentText().toStdString();

    QString fault;
    if (reader::keepHexDigits(presentKey).size() != kKeyDigits) {
        fault = "the present key must be 6 bytes";
    } else if (auto unsafe = tools::unsafeTrailerFields(keyA, access, newKeyB)) {
        fault = *unsafe == tools::TrailerFault::Kind::Length
                    ? QString("Key A, Control Byte and Key B must be 6, 4 and 6 bytes")
                    : "Control Byte " + QString::fromStdString(reader::keepHexDigits(access)).toUpper() +
                          " would lock the sector for ever";
    }
    if (!fault.isEmpty()) {
        refuse("refused...block is " + sectorText + ": " + fault + "!", sectorText, true);
        return std::nullopt;
    }
    std::string text;
    reader::appendHex(text, reader::code(reader::Command::MF_Write));
    reader::appendHex(text, reader::mifare_mode::make(false, keyB));
    reader::appendHex(text, 1);  // one block
    reader::appendHex(text, trailerBlock(sector));
    return text + presentKey + keyA + access + newKeyB;  // the frame keeps their digits
}

void KeyChangeWindow::repeatWriteWhileTicked(bool ticked)
{
    if (!ticked) return;
    // Write's waits handle the click that unticks the box; the run under way ends first.
    while (autoBox_->isChecked()) futureCode_.button->click();
}

// Nothing was sent: a red line, the panel red. A refused Write also ends AUTO, since every
// further run would be refused alike until the fields are mended.
void KeyChangeWindow::refuse(const QString& reason, const QString& sectorText, bool write)
{
    setResultPanel(panel_colour::Red, "refused!block is " + sectorText);
    log_->addLine(reason + "     " + tools::clockTextNow() + "\r\n", panel_colour::Red);
    if (write) {
        autoBox_->setChecked(false);
        blinkTimer_->start();
    }
    pause();
}

// SendHex through the shared exchange. Only a frame beyond the 255-byte transmit buffer is
// refused; a library that is missing or takes fewer bytes leaves no reply, silently.
bool KeyChangeWindow::send(const std::string& commandText, const QString& sectorText, bool write)
{
    if (exchange_.send(kDeviceAddress, commandText) != tools::SendOutcome::Refused) return true;
    refuse("refused...the frame would pass 255 bytes, nothing sent!", sectorText, write);
    return false;
}

// Delay: one round of events a pass, until a reply is there or the time is up.
void KeyChangeWindow::waitForReply(int ms)
{
    tools::waitForReply(ms, [this] { return !exchange_.reply().empty(); }, kPumpsPerPass);
}

// Delayy(PauseTime) after an evaluated reply.
void KeyChangeWindow::pause() { tools::pauseFor(pauseMs_); }

void KeyChangeWindow::report(const OutcomeRow& row, const QString& sectorText)
{
    const tools::Reply& reply = exchange_.reply();
    auto fill = [&](const char* text) {
        return QString(text).replace("{sector}", sectorText).replace("{time}", tools::clockTextNow());
    };
    if (row.colour) setResultPanelColour(*row.colour);
    if (row.caption) resultPanel_->setText(fill(row.caption));
    if (row.line) log_->addLine(fill(row.line), row.red ? panel_colour::Red : QColor());
    if (row.extra == Extra::ErrorCodeText) {
        const QString text = tools::errorMessage(tools::keytoolErrorTexts(), errorCodeText(reply));
        if (!text.isEmpty()) log_->addLine(text + "\r\n");
    } else if (row.extra == Extra::TrailerFields) {
        const TrailerFields fields = trailerFields(reply);
        log_->addLine("Control Byte is " + fields.accessBytes);
        log_->addLine("Key A is " + fields.keyA);
        log_->addLine("Key B is " + fields.keyB + "         " + tools::clockTextNow() + "\r\n");
    }
    if (row.emptyReply) exchange_.clearReply();
    if (row.pause) pause();
    if (row.startBlink) blinkTimer_->start();
}

}  // namespace keytool
