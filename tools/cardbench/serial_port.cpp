#include "tools/cardbench/serial_port.h"

#include <QSerialPort>

namespace cardbench {

namespace {
constexpr qsizetype kMaxEventBytes = 2048;
}  // namespace

SerialPortComponent::SerialPortComponent(QObject* parent)
    : QObject(parent), port_(new QSerialPort(this)), commName_(defaultPortName())
{
    connect(port_, &QSerialPort::readyRead, this, &SerialPortComponent::readArrived);
}

std::optional<QString> SerialPortComponent::open()
{
    if (port_->isOpen()) port_->close();
    port_->setPortName(commName_);
    port_->setBaudRate(baudRate_);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!port_->open(QIODevice::ReadWrite)) {
        QString reason = port_->errorString();
        port_->clearError();
        return reason;
    }
    // Lines that a pseudo-terminal does not have are no reason to give the port up.
    port_->setDataTerminalReady(true);
    port_->setRequestToSend(true);
    port_->clearError();
    return std::nullopt;
}

void SerialPortComponent::close()
{
    if (port_->isOpen()) port_->close();
}

bool SerialPortComponent::isOpen() const { return port_->isOpen(); }

void SerialPortComponent::readArrived()
{
    while (port_->bytesAvailable() > 0) {
        const QByteArray bytes = port_->read(kMaxEventBytes);
        if (bytes.isEmpty()) return;
        emit receiveData(bytes);
    }
}

}  // namespace cardbench
