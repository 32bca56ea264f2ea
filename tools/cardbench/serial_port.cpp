#include "tools/cardbench/serial_port.h"

#include "transport/serial/serial_port.h"

#include <QFile>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <system_error>

namespace cardbench {

namespace port = reader::transport::serial_port;

namespace {
constexpr std::size_t kMaxEventBytes = 2048;
// The longest wait of the reading thread between two looks at its stop request: how long a
// close may take.
constexpr std::uint32_t kWaitStepMs = 20;
}  // namespace

SerialPortComponent::SerialPortComponent(QObject* parent) : QObject(parent), commName_(defaultPortName()) {}

SerialPortComponent::~SerialPortComponent() { close(); }

std::optional<QString> SerialPortComponent::open()
{
    close();
    const port::OpenResult opened = port::open(QFile::encodeName(commName_).constData(), baudRate_);
    if (opened.handle == 0) return QString::fromStdString(port::errorText(opened.systemError));
    port::raiseControlLines(opened.handle);
    try {
        reader_ = std::jthread([this, handle = opened.handle, opening = ++opening_](std::stop_token stop) {
            readUntilStopped(stop, handle, opening);
        });
    } catch (const std::system_error& failure) {
        // No thread to read it: the port is given up, as one that would not open.
        port::close(opened.handle);
        return QString::fromLocal8Bit(failure.what());
    }
    handle_ = opened.handle;
    return std::nullopt;
}

void SerialPortComponent::close()
{
    if (handle_ == 0) return;
    // The thread stops using the handle before it is closed.
    reader_.request_stop();
    reader_.join();
    port::close(handle_);
    handle_ = 0;
}

void SerialPortComponent::readUntilStopped(std::stop_token stop, int handle, unsigned opening)
{
    std::array<std::uint8_t, kMaxEventBytes> buffer{};
    while (!stop.stop_requested()) {
        const long queued = port::queuedInput(handle);
        const std::size_t want = queued > 0 ? std::min(std::size_t(queued), buffer.size()) : 0;
        const std::size_t got = want > 0 ? port::read(handle, std::span(buffer).first(want)) : 0;
        if (got == 0) {
            port::waitForInput(handle, kWaitStepMs);
            continue;
        }
        QByteArray bytes(reinterpret_cast<const char*>(buffer.data()), qsizetype(got));
        QMetaObject::invokeMethod(
            this, [this, opening, bytes = std::move(bytes)] { deliver(opening, bytes); }, Qt::QueuedConnection);
    }
}

void SerialPortComponent::deliver(unsigned opening, const QByteArray& bytes)
{
    // Bytes of an opening that has been closed since they were read are dropped.
    if (opening != opening_ || !isOpen()) return;
    emit receiveData(bytes);
}

QStringList SerialPortComponent::openablePorts()
{
    QStringList names;
    for (const QString& name : candidatePorts()) {
        if (port::canOpen(QFile::encodeName(systemPortName(name)).constData())) names << name;
    }
    return names;
}

}  // namespace cardbench
