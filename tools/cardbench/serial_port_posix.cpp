#include "tools/cardbench/serial_port.h"

#include <QDir>

#include <algorithm>
#include <utility>
#include <vector>

namespace cardbench {

// A bare name is a device in /dev; a path is taken as it is.
QString SerialPortComponent::systemPortName(const QString& chosen)
{
    for (const char* pathStart : {"/", "./", "../"}) {
        if (chosen.startsWith(QLatin1String(pathStart))) return chosen;
    }
    return QStringLiteral("/dev/") + chosen;
}

QString SerialPortComponent::defaultPortName() { return QStringLiteral("/dev/ttyS0"); }

// The serial ports of the board, of USB adapters and of USB modems, each kind by number.
QStringList SerialPortComponent::candidatePorts()
{
    QStringList names;
    const QDir devices(QStringLiteral("/dev"));
    for (const QString kind : {"ttyS", "ttyUSB", "ttyACM"}) {
        std::vector<std::pair<int, QString>> numbered;
        for (const QString& entry : devices.entryList({kind + QLatin1Char('*')}, QDir::System)) {
            bool isNumber = false;
            const int number = entry.mid(kind.size()).toInt(&isNumber);
            if (isNumber) numbered.emplace_back(number, entry);
        }
        std::sort(numbered.begin(), numbered.end());
        for (const auto& [number, name] : numbered) names << name;
    }
    return names;
}

}  // namespace cardbench
