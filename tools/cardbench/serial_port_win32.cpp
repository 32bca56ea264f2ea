#include "tools/cardbench/serial_port.h"

#include <QSerialPort>

namespace cardbench {

QString SerialPortComponent::systemPortName(const QString& chosen) { return QStringLiteral("\\\\.\\") + chosen; }

QString SerialPortComponent::defaultPortName() { return QStringLiteral("COM1"); }

QStringList SerialPortComponent::openablePorts()
{
    QStringList names;
    for (int n = 1; n <= 16; ++n) {
        const QString name = QStringLiteral("COM%1").arg(n);
        QSerialPort probe(systemPortName(name));
        if (!probe.open(QIODevice::ReadWrite)) continue;
        probe.close();
        names << name;
    }
    return names;
}

}  // namespace cardbench
