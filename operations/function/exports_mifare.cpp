// MIFARE Classic, ISO 14443 A and B with the resident ID card, and MIFARE Ultralight.
#include "function.h"

#include "operations/function/exchange.h"

namespace {

using namespace reader;
using namespace reader::ops;

constexpr std::size_t kSerial = 4;         // MIFARE Classic card serial number
constexpr std::size_t kValue = 4;
constexpr std::size_t kIdCardSerial = 8;   // resident ID card serial number
constexpr std::size_t kUlSerial = 7;
constexpr std::size_t kUlPage = 16;        // UL_HLRead reads four pages

// Blocks and values answer the card serial number first, whatever the result.
void serialFirst(const Received& r, unsigned char* snr)
{
    r.copy(0, kSerial, snr);
    replyLengths().snr = kSerial;
}

// What follows the serial number, when the reply carried more than it.
void afterSerial(const Received& r, unsigned char* data)
{
    if (r.n() <= static_cast<int>(kSerial)) return;
    r.copy(kSerial, static_cast<std::size_t>(r.n()) - kSerial, data);
    replyLengths().buffer = r.n() - static_cast<int>(kSerial);
}

// MF_Getsnr and TYPEB_SFZSNR: the flag byte, then up to `size` serial bytes into value.
void flagAndSerial(const Received& r, unsigned char* flag, unsigned char* value, std::size_t size, std::size_t cleared)
{
    r.copy(0, 1, flag);
    replyLengths().snr = 1;
    if (r.n() > 1) {
        r.copy(1, std::min(static_cast<std::size_t>(r.n()) - 1, size), value);
    } else if (value) {
        std::fill_n(value, cleared, std::uint8_t{0});
    }
}

int valueOperation(Command command, int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return withFields(request::mfValue(command, mode, sec_num, snr, value), [&](const Received& r) {
        serialFirst(r, snr);
        if (r.n() > static_cast<int>(kSerial)) {
            r.copy(kSerial, std::min(static_cast<std::size_t>(r.n()) - kSerial, kValue), value);
        } else if (value) {
            value[0] = 0x00;
        }
    });
}

}  // namespace

extern "C" {

int MF_Request(int inf_mode, unsigned char* data)
{
    return guarded([&] { return straight(request::oneByte(Command::MF_Request, inf_mode), data); });
}

int MF_Anticoll(unsigned char* snr, unsigned char* status)
{
    return guarded([&] {
        return withFields(request::mfAnticoll(), [&](const Received& r) {
            if (r.result() == 0) {
                r.copy(0, 1, status);
                r.copy(1, kSerial, snr);
                replyLengths().status = 1;
                replyLengths().snr = kSerial;
            } else {
                r.copy(0, 1, snr);
                replyLengths().snr = 1;
            }
        });
    });
}

int MF_Select(unsigned char* snr)
{
    return guarded([&] { return copiedToSnr(request::mfSelect(snr), snr, kSerial); });
}

int MF_Halt(void)
{
    return guarded([&] { return receive(request::mfHalt()).result(); });
}

int MF_Getsnr(int mode, int halt, unsigned char* snr, unsigned char* value)
{
    return guarded([&] {
        return withFields(request::getSnr(mode, halt),
                          [&](const Received& r) { flagAndSerial(r, snr, value, kValue, kValue); });
    });
}

int MF_Read(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return guarded([&] {
        return withFields(request::mfRead(mode, blk_add, num_blk, snr), [&](const Received& r) {
            if (r.result() != 0) {
                r.copy(0, 1, data);
                replyLengths().buffer = 1;
            }
            serialFirst(r, snr);
            afterSerial(r, data);
        });
    });
}

int MF_Write(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return guarded([&] {
        return withFields(request::mfWrite(mode, blk_add, num_blk, snr, data), [&](const Received& r) {
            serialFirst(r, snr);
            afterSerial(r, data);
        });
    });
}

int MF_InitValue(int mode, int sec_num, unsigned char* snr, const unsigned char* value)
{
    return guarded([&] {
        return withFields(request::mfValue(Command::MF_InitValue, mode, sec_num, snr, value),
                          [&](const Received& r) { serialFirst(r, snr); });
    });
}

int MF_Dec(int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return guarded([&] { return valueOperation(Command::MF_Dec, mode, sec_num, snr, value); });
}

int MF_Inc(int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return guarded([&] { return valueOperation(Command::MF_Inc, mode, sec_num, snr, value); });
}

int MF_Restore(int mode, int cardlength, unsigned char* data)
{
    return guarded([&] { return copied(request::mfRestore(mode, cardlength, data), data); });
}

// TypeB_TransCOS is this entry point too.
int MF_TypeATransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return guarded([&] { return copied(request::transCos(Command::TransCOS, cmd, cmdSize), data); });
}

// Type_B is this entry point too.
int TypeB_Request(unsigned char* data)
{
    return guarded([&] { return straight(request::typeBRequest(), data); });
}

int TYPEB_SFZSNR(int mode, int halt, unsigned char* snr, unsigned char* value)
{
    return guarded([&] {
        return withFields(request::twoBytes(Command::TYPEB_SFZSNR, mode, halt),
                          [&](const Received& r) { flagAndSerial(r, snr, value, kIdCardSerial, 1); });
    });
}

int UL_HLRead(int mode, int blk_add, unsigned char* snr, unsigned char* data)
{
    return guarded([&] {
        return withFields(request::ulRead(mode, blk_add), [&](const Received& r) {
            r.copy(0, kUlPage, data);
            r.copy(kUlPage, kUlSerial, snr);
            replyLengths().buffer = kUlPage;
            replyLengths().snr = kUlSerial;
        });
    });
}

int UL_HLWrite(int mode, int blk_add, unsigned char* snr, const unsigned char* data)
{
    return guarded([&] {
        return withFields(request::ulWrite(mode, blk_add, data), [&](const Received& r) {
            r.copy(0, kUlSerial, snr);
            replyLengths().snr = kUlSerial;
        });
    });
}

int UL_Request(int mode, unsigned char* snr)
{
    return guarded([&] { return copiedToSnr(request::ulRequest(mode), snr, kUlSerial); });
}

// Two names, one entry point each.
int TypeB_TransCOS(const unsigned char* cmd, int cmdSize, unsigned char* data)
    __attribute__((alias("MF_TypeATransCOSCmd")));
int Type_B(unsigned char* data) __attribute__((alias("TypeB_Request")));

}  // extern "C"
