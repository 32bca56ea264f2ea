#include "tools/cardbench/serial_panel.h"

#include "tools/cardbench/card_report.h"
#include "tools/cardbench/repeat_box.h"
#include "tools/cardbench/serial_port.h"
#include "tools/cardbench/widgets.h"
#include "tools/cardbench/workbench.h"
#include "tools/common/presets.h"

#include "protocol/hex_text.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTextStream>
#include <QVBoxLayout>

namespace cardbench {

using namespace widgets;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");

// The class library's box for an error that a handler does not catch.
void showError(QWidget* over, const QString& message)
{
    QMessageBox::critical(over, QStringLiteral("RFID"), message);
}

}  // namespace

SerialPanel::SerialPanel(Workbench& workbench, QWidget* parent)
    : QWidget(parent), workbench_(workbench), comm_(new SerialPortComponent(this))
{
    comm_->setObjectName(QStringLiteral("Comm1"));
    auto* layout = new QVBoxLayout(this);

    // GroupBox1: port, baud rate, address, open and close.
    QGroupBox* serial = group(this, "GroupBox1", "通讯信息");
    auto* serialGrid = new QGridLayout(serial);
    ports_ = dropDownList(serial, "ComboBox1", {});
    bauds_ = dropDownList(serial, "ComboBox2", tools::baudRateItems());
    auto* setadd = dropDownList(serial, "setadd", hexItems(0x21));
    setadd->setMaxVisibleItems(9);
    // Its text is the address of every frame; the MIFARE Classic page's radios choose 10 or 11.
    connect(setadd, &QComboBox::currentTextChanged, this, [&workbench](const QString& address) {
        std::uint8_t byte = 0x00;
        reader::hexPairsToBytes(address.toStdString(), std::span(&byte, 1));
        workbench.setAddress(byte);
    });
    workbench.onAddressChange([setadd](std::uint8_t address) {
        if (address < setadd->count()) setadd->setCurrentIndex(address);
    });
    open_ = button(serial, "Button1", "COM打开");
    close_ = button(serial, "Button2", "COM关闭");
    serialGrid->addWidget(label(serial, "通讯COM口："), 0, 0);
    serialGrid->addWidget(ports_, 0, 1);
    serialGrid->addWidget(label(serial, "波特率选择："), 1, 0);
    serialGrid->addWidget(bauds_, 1, 1);
    serialGrid->addWidget(label(serial, "当前机器ID号：  "), 2, 0);
    serialGrid->addWidget(setadd, 2, 1);
    serialGrid->addWidget(open_, 3, 0);
    serialGrid->addWidget(close_, 3, 1);
    layout->addWidget(serial);

    connect(open_, &QPushButton::clicked, this, &SerialPanel::openPort);
    connect(close_, &QPushButton::clicked, this, &SerialPanel::closePort);
    // ComboBox1Change, ComboBox2Change: the new choice, then close and open again.
    connect(ports_, &QComboBox::activated, this, [this] {
        comm_->setCommName(SerialPortComponent::systemPortName(ports_->currentText()));
        closePort();
        openPort();
    });
    connect(bauds_, &QComboBox::activated, this, [this] {
        comm_->setBaudRate(bauds_->currentText().toInt());
        closePort();
        openPort();
    });
    connect(comm_, &SerialPortComponent::receiveData, this, &SerialPanel::receive);

    // GroupBox5: a whole frame as hexadecimal text, sent once or every period.
    QGroupBox* raw = group(this, "GroupBox5", "发送信息");
    auto* rawLines = new QVBoxLayout(raw);
    frame_ = new QPlainTextEdit(QStringLiteral("AA 00 03 85 01 78 ff BB"), raw);
    frame_->setObjectName(QStringLiteral("Memo1"));
    frame_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    rawLines->addWidget(frame_);
    auto* periodLine = new QHBoxLayout;
    period_ = edit(raw, "Edit6", "1000");
    QCheckBox* autoSend = checkBox(raw, "CheckBox3", "自动发送");
    periodLine->addWidget(label(raw, "周期："));
    periodLine->addWidget(period_);
    periodLine->addWidget(label(raw, "毫秒      "));
    periodLine->addWidget(autoSend);
    rawLines->addLayout(periodLine);
    auto* buttons = new QHBoxLayout;
    QPushButton* send = button(raw, "Button3", "发送数据");
    QPushButton* load = button(raw, "Button6", "载入数据");
    QPushButton* saveAs = button(raw, "Button5", "另存为");
    QPushButton* clear = button(raw, "Button7", "清空发送框");
    for (QPushButton* b : {send, load, saveAs, clear}) buttons->addWidget(b);
    rawLines->addLayout(buttons);
    layout->addWidget(raw);

    connect(send, &QPushButton::clicked, this, &SerialPanel::sendFrame);
    connect(load, &QPushButton::clicked, this, &SerialPanel::loadFrame);
    connect(saveAs, &QPushButton::clicked, this, &SerialPanel::saveFrame);
    connect(clear, &QPushButton::clicked, frame_, &QPlainTextEdit::clear);
    // Auto send: the raw send already waits the period, so a pass takes about one period.
    connectRepeatLoop(workbench, autoSend, {send}, LoopWait::UntilReply, [this] { return sendPeriodMs(); });

    // GroupBox4: the mode of the received bytes and of the exchange's debug lines.
    QGroupBox* modes = group(this, "GroupBox4", "读卡状态切换");
    auto* modeRow = new QHBoxLayout(modes);
    modeRow->addWidget(radio(modes, "RadioButton3", "读写状态", true));
    debugMode_ = radio(modes, "RadioButton4", "USB数据调试状态状态            ");
    autoDetect_ = radio(modes, "RadioButton19", "自动检测卡状态");
    modeRow->addWidget(debugMode_);
    modeRow->addWidget(autoDetect_);
    connect(debugMode_, &QRadioButton::toggled, this, [&workbench](bool on) { workbench.setDebugMode(on); });
    layout->addWidget(modes);
}

void SerialPanel::listPorts()
{
    ports_->clear();
    ports_->addItems(SerialPortComponent::openablePorts());
}

void SerialPanel::openPort()
{
    if (std::optional<QString> failure = comm_->open()) {
        showError(window(), *failure);
        return;
    }
    open_->setEnabled(false);
    close_->setEnabled(true);
}

void SerialPanel::closePort()
{
    comm_->close();
    close_->setEnabled(false);
    open_->setEnabled(true);
}

void SerialPanel::receive(const QByteArray& bytes)
{
    const auto received = std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()), std::size_t(bytes.size()));
    if (debugMode_->isChecked()) {
        QString debug;
        for (std::uint8_t byte : received) debug += QLatin1Char(' ') + tools::byteText(byte);
        workbench_.log(debug);
    }
    if (autoDetect_->isChecked()) checkCard(received);
    else reportBytes_.clear();
}

void SerialPanel::checkCard(std::span<const std::uint8_t> received)
{
    // Reports are assembled here, apart from the exchange's reply, so that a wait for a reply
    // never takes report bytes for it. A report split across receive events waits for the
    // rest of its id; bytes that cannot start a report are passed over, so the reports behind
    // them are still found.
    reportBytes_.insert(reportBytes_.end(), received.begin(), received.end());
    const DecodedCardReports decoded = decodeCardReports(reportBytes_);
    for (const CardReport& report : decoded.reports) {
        workbench_.log(text(report.type->firstLine));
        workbench_.log(text(report.type->idLabel) + QString::fromStdString(reader::bytesToHex(report.id)) + kLineEnd);
    }
    reportBytes_.erase(reportBytes_.begin(), reportBytes_.begin() + std::ptrdiff_t(decoded.consumed));
}

std::optional<int> SerialPanel::sendPeriodMs() const
{
    bool ok = false;
    const int ms = period_->text().toInt(&ok);
    if (!ok) return std::nullopt;
    return ms;
}

void SerialPanel::sendFrame()
{
    // The text must be a whole frame already: it goes out as it stands, so a text with an odd
    // number of digits, whose own LEN and BCC cannot describe what would go out, is refused.
    const QString frame = frame_->toPlainText().replace(QLatin1Char('\n'), kLineEnd);
    if (reader::keepHexDigits(frame.toStdString()).size() % 2 != 0)
        workbench_.log(text("发送框中的十六进制数字为奇数个，不是完整的帧，未发送...."));
    else
        workbench_.sendHex(frame);
    const std::optional<int> period = sendPeriodMs();
    if (!period) {
        showError(window(), QStringLiteral("'%1' is not a valid integer value").arg(period_->text()));
        return;
    }
    workbench_.delayy(*period);
}

void SerialPanel::loadFrame()
{
    QFileDialog dialog(this, text("载入数据！"));
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    QFile file(dialog.selectedFiles().constFirst());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        showError(window(), QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
        return;
    }
    frame_->setPlainText(QString::fromUtf8(file.readAll()));
}

void SerialPanel::saveFrame()
{
    const std::optional<QString> path = chooseSaveFile(this);
    if (!path) return;
    QFile file(*path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        showError(window(), QStringLiteral("Cannot create file \"%1\". %2").arg(*path, file.errorString()));
        return;
    }
    // Plain text, the lines joined by CR LF: nothing follows the last line, so loading the file
    // gives back the same lines.
    const QByteArray lines = frame_->toPlainText().replace(QLatin1Char('\n'), kLineEnd).toUtf8();
    // A full disk shows only when the written bytes leave the buffer.
    if (file.write(lines) != lines.size() || !file.flush()) {
        showError(window(), QStringLiteral("Error writing file \"%1\". %2").arg(*path, file.errorString()));
        return;
    }
}

}  // namespace cardbench
