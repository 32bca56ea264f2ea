// MIFARE Classic, ISO 14443 A and B with the resident ID card, and MIFARE Ultralight.
#include "include/function.h"

#include "operations/common/export.h"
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
void serialFirst(const Exchanged& x, unsigned char* snr)
{
    field(x, 0, kSerial, snr);
    replyLengths().snr = kSerial;
}

// What follows the serial number, when the reply carried more than it.
void afterSerial(const Exchanged& x, unsigned char* data)
{
    int n = dataLength(x);
    if (n <= static_cast<int>(kSerial)) return;
    field(x, kSerial, static_cast<std::size_t>(n) - kSerial, data);
    replyLengths().buffer = n - static_cast<int>(kSerial);
}

// MF_Getsnr and TYPEB_SFZSNR: the flag byte, then up to `size` serial bytes into value;
// without a serial number the first `cleared` value bytes become 00.
auto flagAndSerial(unsigned char* flag, unsigned char* value, std::size_t size, std::size_t cleared)
{
    return [=](const Exchanged& x) {
        field(x, 0, 1, flag);
        replyLengths().snr = 1;
        int n = dataLength(x);
        if (n > 1) {
            field(x, 1, std::min(static_cast<std::size_t>(n) - 1, size), value);
        } else if (value) {
            std::fill_n(value, cleared, std::uint8_t{0});
        }
    };
}

// MF_Dec and MF_Inc: the serial number, then the value when the reply carried one.
auto serialAndValue(unsigned char* snr, unsigned char* value)
{
    return [=](const Exchanged& x) {
        serialFirst(x, snr);
        int n = dataLength(x);
        if (n > static_cast<int>(kSerial)) {
            field(x, kSerial, std::min(static_cast<std::size_t>(n) - kSerial, kValue), value);
        } else if (value) {
            value[0] = 0x00;
        }
    };
}

}  // namespace

READER_EXPORT MF_Request(int inf_mode, unsigned char* data)
{
    return run(request::oneByte(Command::MF_Request, inf_mode), straightInto(data));
}

READER_EXPORT MF_Anticoll(unsigned char* snr, unsigned char* status)
{
    return run(request::mfAnticoll(), [&](const Exchanged& x) {
        if (x.result == 0) {
            field(x, 0, 1, status);
            field(x, 1, kSerial, snr);
            replyLengths().status = 1;
            replyLengths().snr = kSerial;
        } else {
            field(x, 0, 1, snr);
            replyLengths().snr = 1;
        }
    });
}

READER_EXPORT MF_Select(unsigned char* snr)
{
    return run(request::mfSelect(snr), copiedToSnr(snr, kSerial));
}

READER_EXPORT MF_Halt(void)
{
    return run(request::mfHalt(), kNoCopy);
}

READER_EXPORT MF_Getsnr(int mode, int halt, unsigned char* snr, unsigned char* value)
{
    return run(request::getSnr(mode, halt), flagAndSerial(snr, value, kValue, kValue));
}

READER_EXPORT MF_Read(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return run(request::mfRead(mode, blk_add, num_blk, snr), [&](const Exchanged& x) {
        if (x.result != 0) {
            field(x, 0, 1, data);
            replyLengths().buffer = 1;
        }
        serialFirst(x, snr);
        afterSerial(x, data);
    });
}

READER_EXPORT MF_Write(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return run(request::mfWrite(mode, blk_add, num_blk, snr, data), [&](const Exchanged& x) {
        serialFirst(x, snr);
        afterSerial(x, data);
    });
}

READER_EXPORT MF_InitValue(int mode, int sec_num, unsigned char* snr, const unsigned char* value)
{
    return run(request::mfValue(Command::MF_InitValue, mode, sec_num, snr, value),
               [&](const Exchanged& x) { serialFirst(x, snr); });
}

READER_EXPORT MF_Dec(int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return run(request::mfValue(Command::MF_Dec, mode, sec_num, snr, value), serialAndValue(snr, value));
}

READER_EXPORT MF_Inc(int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return run(request::mfValue(Command::MF_Inc, mode, sec_num, snr, value), serialAndValue(snr, value));
}

READER_EXPORT MF_Restore(int mode, int cardlength, unsigned char* data)
{
    return run(request::mfRestore(mode, cardlength, data), copiedInto(data));
}

// TypeB_TransCOS is this entry point too.
READER_EXPORT MF_TypeATransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return run(request::transCos(Command::TypeB_TransCOS, cmd, cmdSize), copiedInto(data));
}

// Type_B is this entry point too.
READER_EXPORT TypeB_Request(unsigned char* data)
{
    return run(request::typeBRequest(), straightInto(data));
}

READER_EXPORT TYPEB_SFZSNR(int mode, int halt, unsigned char* snr, unsigned char* value)
{
    return run(request::twoBytes(Command::TYPEB_SFZSNR, mode, halt), flagAndSerial(snr, value, kIdCardSerial, 1));
}

READER_EXPORT UL_HLRead(int mode, int blk_add, unsigned char* snr, unsigned char* data)
{
    return run(request::ulRead(mode, blk_add), [&](const Exchanged& x) {
        field(x, 0, kUlPage, data);
        field(x, kUlPage, kUlSerial, snr);
        replyLengths().buffer = kUlPage;
        replyLengths().snr = kUlSerial;
    });
}

READER_EXPORT UL_HLWrite(int mode, int blk_add, unsigned char* snr, const unsigned char* data)
{
    return run(request::ulWrite(mode, blk_add, data), [&](const Exchanged& x) {
        field(x, 0, kUlSerial, snr);
        replyLengths().snr = kUlSerial;
    });
}

READER_EXPORT UL_Request(int mode, unsigned char* snr)
{
    return run(request::ulRequest(mode), copiedToSnr(snr, kUlSerial));
}

// Two names, one entry point each.
READER_EXPORT TypeB_TransCOS(const unsigned char* cmd, int cmdSize, unsigned char* data)
    __attribute__((alias("MF_TypeATransCOSCmd")));
READER_EXPORT Type_B(unsigned char* data) __attribute__((alias("TypeB_Request")));

