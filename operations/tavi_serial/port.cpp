// Opening and closing the port, and the reply wait.
#include "operations/tavi_serial/exports.h"

#include "transport/log/diag_log.h"
#include "transport/serial/serial_port.h"

namespace serial_port = reader::transport::serial_port;
using reader::transport::diag::writeLog;

READER_EXPORT GetRecData(unsigned int waitMs)
{
    try {
        return link().receive(waitMs);
    } catch (...) {
        return SerialLink::kNothingReceived;
    }
}

READER_EXPORT API_OpenComm(const char* portName, int baudRate)
{
    try {
        if (portName == nullptr) return 0;
        serial_port::OpenResult port = serial_port::open(portName, baudRate);
        if (port.handle == 0) {
            writeLog("Open %s failure, err is %d'\n", portName, static_cast<int>(port.systemError));
            return 0;
        }
        writeLog("open %s port successed, handle is %d.\n", portName, port.handle);
        return port.handle;
    } catch (...) {
        return 0;
    }
}

READER_EXPORT API_CloseComm(int handle)
{
    try {
        if (handle == 0) {
            writeLog("close COM (handle is %d) failure.\n", handle);
            return -1;
        }
        // The current handle is left as it is: exports that use it again end with 4 or 7.
        serial_port::close(handle);
        writeLog("close COM (handle is %d) successed.\n", handle);
        return 0;
    } catch (...) {
        return -1;
    }
}
