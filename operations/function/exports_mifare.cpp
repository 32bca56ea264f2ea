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
void serialFirst(const Exchanged& r, unsigned char* snr)
{
    r.field(0, kSerial, snr);
    replyLengths().snr = kSerial;
}

// What follows the serial number, when the reply carried more than it.
void afterSerial(const Exchanged& r, unsigned char* data)
{
    if (r.n() <= static_cast<int>(kSerial)) return;
    r.field(kSerial, static_cast<std::size_t>(r.n()) - kSerial, data);
    replyLengths().buffer = r.n() - static_cast<int>(kSerial);
}

// MF_Getsnr and TYPEB_SFZSNR: the flag byte, then up to `size` serial bytes into value.
void flagAndSerial(const Exchanged& r, unsigned char* flag, unsigned char* value, std::size_t size, std::size_t cleared)
{
    r.field(0, 1, flag);
    replyLengths().snr = 1;
    if (r.n() > 1) {
        r.field(1, std::min(static_cast<std::size_t>(r.n()) - 1, size), value);
    } else if (value) {
        std::fill_n(value, cleared, std::uint8_t{0});
    }
}

int valueOperation(Command command, int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return withFields(request::mfValue(command, mode, sec_num, snr, value), [&](const Exchanged& r) {
        serialFirst(r, snr);
        if (r.n() > static_cast<int>(kSerial)) {
            r.field(kSerial, std::min(static_cast<std::size_t>(r.n()) - kSerial, kValue), value);
        } else if (value) {
            value[0] = 0x00;
        }
    });
}

}  // namespace

READER_EXPORT MF_Request(int inf_mode, unsigned char* data)
{
    return shielded([&] { return straight(request::oneByte(Command::MF_Request, inf_mode), data); });
}

READER_EXPORT MF_Anticoll(unsigned char* snr, unsigned char* status)
{
    return shielded([&] {
        return withFields(request::mfAnticoll(), [&](const Exchanged& r) {
            if (r.result == 0) {
                r.field(0, 1, status);
                r.field(1, kSerial, snr);
                replyLengths().status = 1;
                replyLengths().snr = kSerial;
            } else {
                r.field(0, 1, snr);
                replyLengths().snr = 1;
            }
        });
    });
}

READER_EXPORT MF_Select(unsigned char* snr)
{
    return shielded([&] { return copiedToSnr(request::mfSelect(snr), snr, kSerial); });
}

READER_EXPORT MF_Halt(void)
{
    return shielded([&] { return transceive(request::mfHalt()).result; });
}

READER_EXPORT MF_Getsnr(int mode, int halt, unsigned char* snr, unsigned char* value)
{
    return shielded([&] {
        return withFields(request::getSnr(mode, halt),
                          [&](const Exchanged& r) { flagAndSerial(r, snr, value, kValue, kValue); });
    });
}

READER_EXPORT MF_Read(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return shielded([&] {
        return withFields(request::mfRead(mode, blk_add, num_blk, snr), [&](const Exchanged& r) {
            if (r.result != 0) {
                r.field(0, 1, data);
                replyLengths().buffer = 1;
            }
            serialFirst(r, snr);
            afterSerial(r, data);
        });
    });
}

READER_EXPORT MF_Write(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return shielded([&] {
        return withFields(request::mfWrite(mode, blk_add, num_blk, snr, data), [&](const Exchanged& r) {
            serialFirst(r, snr);
            afterSerial(r, data);
        });
    });
}

READER_EXPORT MF_InitValue(int mode, int sec_num, unsigned char* snr, const unsigned char* value)
{
    return shielded([&] {
        return withFields(request::mfValue(Command::MF_InitValue, mode, sec_num, snr, value),
                          [&](const Exchanged& r) { serialFirst(r, snr); });
    });
}

READER_EXPORT MF_Dec(int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return shielded([&] { return valueOperation(Command::MF_Dec, mode, sec_num, snr, value); });
}

READER_EXPORT MF_Inc(int mode, int sec_num, unsigned char* snr, unsigned char* value)
{
    return shielded([&] { return valueOperation(Command::MF_Inc, mode, sec_num, snr, value); });
}

READER_EXPORT MF_Restore(int mode, int cardlength, unsigned char* data)
{
    return shielded([&] { return copied(request::mfRestore(mode, cardlength, data), data); });
}

// TypeB_TransCOS is this entry point too.
READER_EXPORT MF_TypeATransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return shielded([&] { return copied(request::transCos(Command::TypeB_TransCOS, cmd, cmdSize), data); });
}

// Type_B is this entry point too.
READER_EXPORT TypeB_Request(unsigned char* data)
{
    return shielded([&] { return straight(request::typeBRequest(), data); });
}

READER_EXPORT TYPEB_SFZSNR(int mode, int halt, unsigned char* snr, unsigned char* value)
{
    return shielded([&] {
        return withFields(request::twoBytes(Command::TYPEB_SFZSNR, mode, halt),
                          [&](const Exchanged& r) { flagAndSerial(r, snr, value, kIdCardSerial, 1); });
    });
}

READER_EXPORT UL_HLRead(int mode, int blk_add, unsigned char* snr, unsigned char* data)
{
    return shielded([&] {
        return withFields(request::ulRead(mode, blk_add), [&](const Exchanged& r) {
            r.field(0, kUlPage, data);
            r.field(kUlPage, kUlSerial, snr);
            replyLengths().buffer = kUlPage;
            replyLengths().snr = kUlSerial;
        });
    });
}

READER_EXPORT UL_HLWrite(int mode, int blk_add, unsigned char* snr, const unsigned char* data)
{
    return shielded([&] {
        return withFields(request::ulWrite(mode, blk_add, data), [&](const Exchanged& r) {
            r.field(0, kUlSerial, snr);
            replyLengths().snr = kUlSerial;
        });
    });
}

READER_EXPORT UL_Request(int mode, unsigned char* snr)
{
    return shielded([&] { return copiedToSnr(request::ulRequest(mode), snr, kUlSerial); });
}

// Two names, one entry point each.
READER_EXPORT TypeB_TransCOS(const unsigned char* cmd, int cmdSize, unsigned char* data)
    __attribute__((alias("MF_TypeATransCOSCmd")));
READER_EXPORT Type_B(unsigned char* data) __attribute__((alias("TypeB_Request")));

