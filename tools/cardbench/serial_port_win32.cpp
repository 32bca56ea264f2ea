/*
 * Windows naming of ports: the device-namespace prefix for opening, COM1 before any choice, and
 * COM1 to COM16 as the names GetCom tries.
 */
#include "tools/cardbench/serial_port.h"

namespace cardbench {

QString SerialPortComponent::systemPortName(const QString& chosen) { return QStringLiteral("\\\\.\\") + chosen; }

QString SerialPortComponent::defaultPortName() { return QStringLiteral("COM1"); }

QStringList SerialPortComponent::candidatePorts()
{
    QStringList names;
    for (int n = 1; n <= 16; ++n) names << QStringLiteral("COM%1").arg(n);
    return names;
}

}  // namespace cardbench
