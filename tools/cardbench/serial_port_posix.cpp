#include "tools/cardbench/serial_port.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace cardbench {

QString SerialPortComponent::systemPortName(const QString& chosen) { return chosen; }

QString SerialPortComponent::defaultPortName() { return QStringLiteral("ttyS0"); }

QStringList SerialPortComponent::openablePorts()
{
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        QSerialPort probe(info);
        if (!probe.open(QIODevice::ReadWrite)) continue;
        probe.close();
        names << info.portName();
    }
    return names;
}

}  // namespace cardbench
