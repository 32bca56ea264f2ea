// The group boxes that page 0 carries but the form does not show: the serial panel
// (GroupBox1: the port Comm1 with its port and baud choices, and the address combo setadd
// whose text every frame carries), the raw-frame area (GroupBox5) and the mode radios
// (GroupBox4: read/write, USB data debug, card auto-detect). The serial path only receives:
// in card auto-detect mode it reports each card the reader announces.
#pragma once

#include <QWidget>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace cardbench {

class SerialPortComponent;
class Workbench;

class SerialPanel : public QWidget {
    Q_OBJECT
public:
    SerialPanel(Workbench& workbench, QWidget* parent);

    // GetCom: the port list (ComboBox1) anew with the ports that can be opened now.
    void listPorts();

private:
    void openPort();       // Button1Click
    void closePort();      // Button2Click
    void receive(const QByteArray& bytes);         // Comm1ReceiveData
    void checkCard(std::span<const std::uint8_t> received);  // checkcard
    void sendFrame();      // Button3Click
    std::optional<int> sendPeriodMs() const;       // Edit6; nothing when it is no whole number
    void loadFrame();      // Button6Click
    void saveFrame();      // Button5Click

    Workbench& workbench_;
    SerialPortComponent* comm_;
    QComboBox* ports_;
    QComboBox* bauds_;
    QPushButton* open_;
    QPushButton* close_;
    QPlainTextEdit* frame_;   // Memo1
    QLineEdit* period_;       // Edit6
    QRadioButton* debugMode_;
    QRadioButton* autoDetect_;
    // Received bytes not yet taken by a card report: a report whose id is still to come.
    std::vector<std::uint8_t> reportBytes_;
};

}  // namespace cardbench
