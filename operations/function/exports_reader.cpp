// The reader's own commands: serial number, address, version, LEDs and buzzer, and the
// user-information and user-data areas.
#include "include/function.h"

#include "operations/common/export.h"
#include "operations/function/exchange.h"

namespace {

using namespace reader;
using namespace reader::ops;

// A refused write reads like the reader's own answer to a malformed command.
constexpr std::uint8_t kUserDataRefused = code(ReaderErrorCode::CommandFormatWrong);

bool userDataRange(int address, int length)
{
    // The user-data area: offsets 0 to 639.
    constexpr int size = request_data::UserDataSize;
    return address >= 0 && address < size && length >= 1 && length <= size - address;
}

// WriteUserData's refusal: 91 in the data buffer, BufferLength 1.
int refusedWrite(unsigned char* data)
{
    int result = refused();
    if (data) data[0] = kUserDataRefused;
    replyLengths().buffer = 1;
    return result;
}

}  // namespace

READER_EXPORT GetSerNum(unsigned char* data)
{
    return run(request::plain(Command::GetSerNum), straightInto(data));
}

READER_EXPORT SetSerNum(const unsigned char* serial8, unsigned char* data)
{
    return run(request::setSerNum(serial8), copiedInto(data));
}

READER_EXPORT SetDeviceAddress(int newAddress, unsigned char* data)
{
    return run(request::oneByte(Command::SetDeviceAddress, newAddress), straightInto(data));
}

READER_EXPORT GetVersionNum(unsigned char* data)
{
    return run(request::plain(Command::GetVersionNum), straightInto(data));
}

READER_EXPORT ControlLED(int freq, int duration, unsigned char* data)
{
    return run(request::twoBytes(Command::ControlLED, freq, duration), straightInto(data));
}

READER_EXPORT ControlBuzzer(int freq, int duration, unsigned char* data)
{
    return run(request::twoBytes(Command::ControlBuzzer, freq, duration), straightInto(data));
}

READER_EXPORT CTR_BUZLED(int buz, int ledr, int ledg)
{
    return run(request::buzzerAndLeds(buz, ledr, ledg), kNoCopy);  // the reply data are not kept
}

READER_EXPORT ReadUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return run(request::readUserInfo(num_blk, num_length), straightInto(data));
}

READER_EXPORT ISO15693_WriteUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return run(request::writeUserInfo(num_blk, num_length, data), copiedInto(data));
}

READER_EXPORT WriteUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return run(request::writeUserInfo(num_blk, num_length, data), [&](const Exchanged& x) -> CopyResult {
        copyAfterSuccess(x, data);
        // A reply that came back and failed is the answer; after a write that got no reply
        // the reader may be busy storing the data, so wait for it to answer.
        if (arrived(x) && x.result != 0) return x.result;
        return pollUntilAnswered();
    });
}

READER_EXPORT ReadUserData(int Address, int Length, unsigned char* data)
{
    if (!userDataRange(Address, Length)) return refused();
    return run(request::readUserData(Address, Length), straightInto(data));
}

READER_EXPORT WriteUserData(int Address, int Length, unsigned char* data)
{
    if (!userDataRange(Address, Length)) return refusedWrite(data);
    return run(request::writeUserData(Address, Length, data), copiedInto(data));
}
