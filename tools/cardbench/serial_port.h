// Comm1: the workbench's serial-port component. 8 data bits, no parity, 1 stop bit, no flow
// control, DTR and RTS on; it only receives, and hands what arrives to the GUI thread.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stop_token>
#include <thread>

namespace cardbench {

class SerialPortComponent : public QObject {
    Q_OBJECT
public:
    explicit SerialPortComponent(QObject* parent = nullptr);
    ~SerialPortComponent() override;

    // CommName: the port as the system names it.
    void setCommName(const QString& name) { commName_ = name; }
    const QString& commName() const { return commName_; }
    void setBaudRate(int baud) { baudRate_ = baud; }
    int baudRate() const { return baudRate_; }

    // Opens the port; the system's reason when it cannot be opened.
    std::optional<QString> open();
    // Closes the port; nothing happens when it is not open. No bytes are delivered after it.
    void close();
    bool isOpen() const { return handle_ != 0; }

    // The form's name for a port chosen from the port list ("\\.\" + name on Windows).
    static QString systemPortName(const QString& chosen);
    // The port before any is chosen (COM1 on Windows, the first serial port elsewhere).
    static QString defaultPortName();
    // GetCom: the ports that can be opened now, named as the port list shows them.
    static QStringList openablePorts();

signals:
    // OnReceiveData: 1 to 2048 bytes per event.
    void receiveData(const QByteArray& bytes);

private:
    // The names GetCom tries, as the port list shows them.
    static QStringList candidatePorts();
    // The reading thread's loop: what arrives goes to the GUI thread, tagged with its opening.
    void readUntilStopped(std::stop_token stop, int handle, unsigned opening);
    void deliver(unsigned opening, const QByteArray& bytes);

    QString commName_;
    int baudRate_ = 9600;
    int handle_ = 0;  // 0 while closed
    // Counts the openings, so that bytes read before a close are not delivered after it.
    unsigned opening_ = 0;
    std::jthread reader_;
};

}  // namespace cardbench
