// The reader's own commands: serial number, address, version, LEDs and buzzer, and the
// user-information and user-data areas.
#include "include/function.h"

#include "operations/common/export.h"
#include "operations/function/exchange.h"

namespace {

using namespace reader;
using namespace reader::ops;

// The user-data area: offsets 0 to 639.
constexpr int kUserDataSize = 640;
constexpr std::uint8_t kUserDataRefused = 0x91;

bool userDataRange(int address, int length)
{
    return address >= 0 && address < kUserDataSize && length >= 1 && length <= kUserDataSize - address;
}

}  // namespace

READER_EXPORT GetSerNum(unsigned char* data)
{
    return shielded([&] { return straight(request::plain(Command::GetSerNum), data); });
}

READER_EXPORT SetSerNum(const unsigned char* serial8, unsigned char* data)
{
    return shielded([&] { return copied(request::setSerNum(serial8), data); });
}

READER_EXPORT SetDeviceAddress(int newAddress, unsigned char* data)
{
    return shielded([&] { return straight(request::oneByte(Command::SetDeviceAddress, newAddress), data); });
}

READER_EXPORT GetVersionNum(unsigned char* data)
{
    return shielded([&] { return straight(request::plain(Command::GetVersionNum), data); });
}

READER_EXPORT ControlLED(int freq, int duration, unsigned char* data)
{
    return shielded([&] { return straight(request::twoBytes(Command::ControlLED, freq, duration), data); });
}

READER_EXPORT ControlBuzzer(int freq, int duration, unsigned char* data)
{
    return shielded([&] { return straight(request::twoBytes(Command::ControlBuzzer, freq, duration), data); });
}

READER_EXPORT CTR_BUZLED(int buz, int ledr, int ledg)
{
    return shielded([&] {
        return transceive(request::buzzerAndLeds(buz, ledr, ledg)).result;  // the reply data are not kept
    });
}

READER_EXPORT ReadUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return shielded([&] { return straight(request::readUserInfo(num_blk, num_length), data); });
}

READER_EXPORT ISO15693_WriteUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return shielded([&] { return copied(request::writeUserInfo(num_blk, num_length, data), data); });
}

READER_EXPORT WriteUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return shielded([&] {
        Exchanged written = copyReply(request::writeUserInfo(num_blk, num_length, data), data);
        // A refusal, or a reply that came back and failed, is the answer; after a write that
        // got no reply the reader may be busy storing the data, so wait for it to answer.
        if (!written.sent || (written.arrived && written.result != 0)) return written.result;
        return pollUntilAnswered();
    });
}

READER_EXPORT ReadUserData(int Address, int Length, unsigned char* data)
{
    return shielded([&] {
        if (!userDataRange(Address, Length)) return api_status::OutOfRange;
        return straight(request::readUserData(Address, Length), data);
    });
}

READER_EXPORT WriteUserData(int Address, int Length, unsigned char* data)
{
    return shielded([&] {
        if (!userDataRange(Address, Length)) {
            if (data) data[0] = kUserDataRefused;
            replyLengths().buffer = 1;
            return api_status::OutOfRange;
        }
        return copied(request::writeUserData(Address, Length, data), data);
    });
}

