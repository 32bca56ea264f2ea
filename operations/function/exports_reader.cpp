// The reader's own commands: serial number, address, version, LEDs and buzzer, and the
// user-information and user-data areas.
#include "function.h"

#include "operations/function/exchange.h"

namespace {

using namespace reader;
using namespace reader::ops;

// The user-data area: offsets 0 to 639, sent as offset + 4000 (hex), high byte first.
constexpr int kUserDataSize = 640;
constexpr int kUserDataBase = 0x4000;
constexpr std::uint8_t kUserDataRefused = 0x91;

bool userDataRange(int address, int length)
{
    return address >= 0 && address < kUserDataSize && length >= 1 && length <= kUserDataSize - address;
}

Request userData(Command command, int address, int length)
{
    Request r(command);
    int at = address + kUserDataBase;
    r.put(static_cast<std::uint8_t>(at >> 8));
    r.put(low(at));
    r.put(low(length));
    return r;
}

}  // namespace

extern "C" {

int GetSerNum(unsigned char* data)
{
    return guarded([&] { return straight(request::plain(Command::GetSerNum), data); });
}

int SetSerNum(const unsigned char* serial8, unsigned char* data)
{
    return guarded([&] { return copied(request::setSerNum(serial8), data); });
}

int SetDeviceAddress(int newAddress, unsigned char* data)
{
    return guarded([&] { return straight(request::oneByte(Command::SetDeviceAddress, newAddress), data); });
}

int GetVersionNum(unsigned char* data)
{
    return guarded([&] { return straight(request::plain(Command::GetVersionNum), data); });
}

int ControlLED(int freq, int duration, unsigned char* data)
{
    return guarded([&] { return straight(request::twoBytes(Command::ControlLED, freq, duration), data); });
}

int ControlBuzzer(int freq, int duration, unsigned char* data)
{
    return guarded([&] { return straight(request::twoBytes(Command::ControlBuzzer, freq, duration), data); });
}

int CTR_BUZLED(int buz, int ledr, int ledg)
{
    return guarded([&] {
        Request r(Command::CTR_BUZLED);
        r.put(low(buz));
        r.put(low(ledr));
        r.put(low(ledg));
        return receive(r).result();  // the reply data are not kept
    });
}

int ReadUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return guarded([&] { return straight(request::readUserInfo(num_blk, num_length), data); });
}

int ISO15693_WriteUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return guarded([&] { return copied(request::writeUserInfo(num_blk, num_length, data), data); });
}

int WriteUserInfo(int num_blk, int num_length, unsigned char* data)
{
    return guarded([&] {
        Transceived written = copyReply(request::writeUserInfo(num_blk, num_length, data), data);
        // A refusal, or a reply that came back and failed, is the answer; after a write that
        // got no reply the reader may be busy storing the data, so wait for it to answer.
        if (!written.sent || (written.replied && written.result != 0)) return written.result;
        return pollUntilAnswered();
    });
}

int ReadUserData(int Address, int Length, unsigned char* data)
{
    return guarded([&] {
        if (!userDataRange(Address, Length)) return api_status::OutOfRange;
        return straight(userData(Command::ReadUserData, Address, Length), data);
    });
}

int WriteUserData(int Address, int Length, unsigned char* data)
{
    return guarded([&] {
        if (!userDataRange(Address, Length)) {
            if (data) data[0] = kUserDataRefused;
            replyLengths().buffer = 1;
            return api_status::OutOfRange;
        }
        Request r = userData(Command::WriteUserData, Address, Length);
        r.put(data, Length);
        return copied(r, data);
    });
}

}  // extern "C"
