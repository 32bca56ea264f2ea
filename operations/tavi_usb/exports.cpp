// Exports of the tavi library's USB build: one exchange per call with the reader at address
// 00 through the usb library, the reply's status handed back as a signed byte.
#include "include/tavi_usb.h"

#include "operations/common/exchange.h"
#include "operations/common/export.h"
#include "transport/usb_loader/usb_loader_link.h"

#include <optional>

namespace {

using namespace reader;
using namespace reader::ops;

// Every frame goes to address 00 and its reply is there when the usb library returns: no
// waits. An exchange that did not happen (a short write, nothing read) reads like a reply
// from another address.
constexpr Policy kPolicy{
    .foreignReply = api_status::AddressMismatch,
    .signedStatus = true,
    .thrown = api_status::AddressMismatch,
};
// Every exchange below goes to this address. A reply from any other address takes the policy's
// foreignReply result.
constexpr std::uint8_t kReaderAddress = 0x00;

template <class Copy>
int run(const Request& request, Copy&& copy, const Policy& policy = kPolicy) noexcept
{
    // Every export funnels through here with the same link and address. ISO15693_GetSysInfo and
    // ISO15693_Inventory pass kPolicy.withForeignReply to change the result for a reply from
    // another address.
    return ops::run(transport::usbLoaderLink(), policy, kReaderAddress, request, {}, copy);
}

// The exports whose reply carries only the byte after the status.
int oneByteReply(const Request& request, unsigned char* data1)
{
    // The copy lambda returns nothing, so the result is the reply's status as the policy hands it
    // back, and data1 gets one byte.
    return run(request, [&](const ReplyView& r) { copies::firstDataByte(r, data1); });
}

}  // namespace

// The reply is in when an exchange returns: nothing to wait for.
READER_EXPORT GetRecData(int)
{
    return 0;
}

READER_EXPORT MF_Request(int inf_mode, unsigned char* data2)
{
    // A mode that requestCodeForMode does not map returns api_status::OutOfRange with no exchange
    // at all.
    std::optional<RequestCode> code = requestCodeForMode(inf_mode);
    if (!code) return api_status::OutOfRange;
    // Any status but success reads as "no card answered".
    return run(request::mfRequest(*code), [&](const ReplyView& r) -> CopyResult {
        // The copy runs before the status is tested, so data2 is handed to copies::mfRequest on a
        // failed reply too.
        copies::mfRequest(r, data2);
        return r.succeeded() ? api_status::Ok : api_status::NoReply;
    });
}

READER_EXPORT MF_Anticoll(unsigned char* snr4, unsigned char* status1)
{
    return run(request::mfAnticoll(),
               [&](const ReplyView& r) { copies::mfAnticoll(r, snr4, status1); });
}

READER_EXPORT MF_Select(unsigned char* snr4)
{
    // snr4 feeds the request and is also the output of copies::mfSelect, so the caller's serial
    // may be rewritten from the reply.
    return run(request::mfSelect(snr4), [&](const ReplyView& r) { copies::mfSelect(r, snr4); });
}

READER_EXPORT MF_Halt(void)
{
    // Only the result reaches the caller.
    return run(request::mfHalt(), kNoCopy);
}

READER_EXPORT SetDeviceAddress(int newAddress, unsigned char* data1)
{
    return oneByteReply(request::oneByte(Command::SetDeviceAddress, newAddress), data1);
}

READER_EXPORT SetBandrate(int baudRateCode, unsigned char* data1)
{
    return oneByteReply(request::oneByte(Command::SetBandrate, baudRateCode), data1);
}

READER_EXPORT SetSerNum(const unsigned char* serial8, unsigned char* data1)
{
    return oneByteReply(request::setSerNum(serial8), data1);
}

READER_EXPORT TYPEB_SFZSNR(int mode, int halt, unsigned char* snr1, unsigned char* value8)
{
    // mode and halt are the pair given to request::twoBytes, and snr1 and value8 are filled by
    // copies::sfzSerial.
    return run(request::twoBytes(Command::TYPEB_SFZSNR, mode, halt),
               [&](const ReplyView& r) { copies::sfzSerial(r, snr1, value8); });
}

READER_EXPORT GetSerNum(unsigned char* data9)
{
    return run(request::plain(Command::GetSerNum),
               [&](const ReplyView& r) { copies::fixed(r, data9, 9); });
}

READER_EXPORT ControlLED(int freq, int duration, unsigned char* data1)
{
    return oneByteReply(request::twoBytes(Command::ControlLED, freq, duration), data1);
}

READER_EXPORT ControlBuzzer(int freq, int duration, unsigned char* data1)
{
    return oneByteReply(request::twoBytes(Command::ControlBuzzer, freq, duration), data1);
}

READER_EXPORT GetVersionNum(unsigned char* data)
{
    return run(request::plain(Command::GetVersionNum),
               [&](const ReplyView& r) { copies::throughEnd(r, data); });
}

READER_EXPORT TypeB_Request(unsigned char* data)
{
    return run(request::typeBRequest(), [&](const ReplyView& r) { copies::typeBAnswer(r, data); });
}

READER_EXPORT Type_B(unsigned char* data)
{
    return run(request::typeBAnticoll(), [&](const ReplyView& r) { copies::typeBAnswer(r, data); });
}

READER_EXPORT MF_Restore(int mode, int cardlength, unsigned char* data)
{
    // data is both the bytes sent with the restore and the buffer that copies::lenMinusOne writes
    // the reply into. The request is built from it before the reply can overwrite it.
    return run(request::mfRestore(mode, cardlength, data),
               [&](const ReplyView& r) { copies::lenMinusOne(r, data); });
}

READER_EXPORT MF_Getsnr(int mode, int halt, unsigned char* snr1, unsigned char* value4)
{
    return run(request::getSnr(mode, halt),
               [&](const ReplyView& r) { copies::getSnr(r, snr1, value4); });
}

READER_EXPORT ISO15693_WriteUserInfo(int num_blk, int num_length, const unsigned char* data)
{
    return run(request::writeUserInfo(num_blk, num_length, data), kNoCopy);
}

READER_EXPORT MF_Read(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    // A zero block count is refused before anything is sent. num_blk also goes to copies::mfRead,
    // so the copy gets the caller's count.
    if (low(num_blk) == 0) return api_status::OutOfRange;
    return run(request::mfRead(mode, blk_add, num_blk, snr),
               [&](const ReplyView& r) { copies::mfRead(r, snr, data, num_blk); });
}

READER_EXPORT MF_Write(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    // Counts 1 to 15 pass. For example, a low(num_blk) of 16 returns api_status::OutOfRange and
    // nothing is sent.
    if (low(num_blk) == 0 || low(num_blk) > 15) return api_status::OutOfRange;
    return run(request::mfWrite(mode, blk_add, num_blk, snr, data),
               [&](const ReplyView& r) { copies::mfWrite(r, snr, data); });
}

READER_EXPORT MF_InitValue(int mode, int sec_num, unsigned char* snr, const unsigned char* value4)
{
    // value4 is read-only here, so the copy gets nullptr for the value output. MF_Dec and MF_Inc
    // pass value4, so the reply can write into it.
    return run(request::mfValue(Command::MF_InitValue, mode, sec_num, snr, value4),
               [&](const ReplyView& r) { copies::mfValue(r, snr, nullptr); });
}

READER_EXPORT MF_Dec(int mode, int sec_num, unsigned char* snr, unsigned char* value4)
{
    return run(request::mfValue(Command::MF_Dec, mode, sec_num, snr, value4),
               [&](const ReplyView& r) { copies::mfValue(r, snr, value4); });
}

READER_EXPORT MF_Inc(int mode, int sec_num, unsigned char* snr, unsigned char* value4)
{
    return run(request::mfValue(Command::MF_Inc, mode, sec_num, snr, value4),
               [&](const ReplyView& r) { copies::mfValue(r, snr, value4); });
}

READER_EXPORT ISO15693_Read(int flags, int blk_add, int num_blk, const unsigned char* uid8, unsigned char* data)
{
    // A zero count gives api_status::ArgumentRefused here and in ISO15693_Lock, but
    // api_status::OutOfRange in ISO15693_Write and MF_Read, so callers see different codes for a
    // zero count.
    if (low(num_blk) == 0) return api_status::ArgumentRefused;
    return run(request::iso15693Read(flags, blk_add, num_blk, uid8),
               [&](const ReplyView& r) { copies::iso15693ReadUsb(r, data); });
}

READER_EXPORT ISO15693_Write(int flags, int blk_add, int num_blk, const unsigned char* uid8, unsigned char* data)
{
    if (low(num_blk) == 0) return api_status::OutOfRange;
    return run(request::iso15693Write(flags, blk_add, num_blk, uid8, data),
               [&](const ReplyView& r) { copies::iso15693Write(r, data); });
}

READER_EXPORT ISO15693_Lock(int flags, int num_blk, const unsigned char* uid8, unsigned char* data1)
{
    if (low(num_blk) == 0) return api_status::ArgumentRefused;
    return oneByteReply(request::iso15693Lock(flags, num_blk, uid8), data1);
}

READER_EXPORT TypeB_TransCOS(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return run(request::transCos(Command::TypeB_TransCOS, cmd, cmdSize),
               [&](const ReplyView& r) { copies::typeBTransCos(r, data); });
}

READER_EXPORT MF_TypeATransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    // The result is the reply's LEN, not its status.
    return run(request::transCos(Command::TypeB_TransCOS, cmd, cmdSize), [&](const ReplyView& r) -> CopyResult {
        // cmdSize goes to the copy as well as to the request, and the frame goes out under
        // Command::TypeB_TransCOS.
        copies::typeATransCos(r, data, cmdSize);
        // For example, a reply with LEN 0x12 returns 18, while a reply from another address still
        // takes the policy's AddressMismatch.
        return r.len();
    });
}

READER_EXPORT ISO15693_TransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return run(request::transCos(Command::ISO15693_TransCOSCmd, cmd, cmdSize),
               [&](const ReplyView& r) { copies::lenMinusOne(r, data); });
}

READER_EXPORT ISO15693_GetSysInfo(int flag, const unsigned char* uid8, unsigned char* data)
{
    return run(
        request::iso15693GetSysInfo(flag, uid8),
        [&](const ReplyView& r) -> CopyResult {
            // A reply that copies::iso15693SysInfo rejects gives api_status::AddressMismatch. A
            // reply from another address gives api_status::ReplyMismatch through the policy below,
            // so the two cases stay apart.
            if (!copies::iso15693SysInfo(r, data)) return api_status::AddressMismatch;
            return kReplyStatus;
        },
        kPolicy.withForeignReply(api_status::ReplyMismatch));
}

READER_EXPORT ISO15693_GetMulSecurity(int flag, int blkAddr, int blkNum, const unsigned char* uid8, unsigned char* data)
{
    return run(request::iso15693GetMulSecurity(flag, blkAddr, blkNum, uid8), [&](const ReplyView& r) -> CopyResult {
        // This keeps the default policy, so a rejected reply and a reply from another address both
        // return api_status::AddressMismatch. blkNum goes to the copy as well as to the request.
        if (!copies::iso15693Security(r, data, blkNum)) return api_status::AddressMismatch;
        return kReplyStatus;
    });
}

READER_EXPORT ISO15693_Inventory(unsigned char* Cardnumber, unsigned char* data)
{
    // A reply from another address gives api_status::ReplyMismatch here, not AddressMismatch.
    // Cardnumber and data are both filled by copies::iso15693Inventory.
    return run(
        request::iso15693Inventory(), [&](const ReplyView& r) { copies::iso15693Inventory(r, Cardnumber, data); },
        kPolicy.withForeignReply(api_status::ReplyMismatch));
}

READER_EXPORT ISO15693_StayQuiet(int flags, const unsigned char* uid8, unsigned char* data1)
{
    // StayQuiet and Select build their frame with request::iso15693WithUid. The reset, lock and
    // write exports below use request::iso15693Flagged.
    return oneByteReply(request::iso15693WithUid(Command::ISO15693_StayQuiet, flags, uid8), data1);
}

READER_EXPORT ISO15693_Select(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return oneByteReply(request::iso15693WithUid(Command::ISO15693_Select, flags, uid8), data1);
}

READER_EXPORT ISO15693_ResetToReady(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return oneByteReply(request::iso15693Flagged(Command::ISO15693_ResetToReady, flags, uid8), data1);
}

READER_EXPORT ISO15693_LockAFI(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return oneByteReply(request::iso15693Flagged(Command::ISO15693_LockAFI, flags, uid8), data1);
}

READER_EXPORT ISO15693_LockDSFID(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return oneByteReply(request::iso15693Flagged(Command::ISO15693_LockDSFID, flags, uid8), data1);
}

READER_EXPORT ISO15693_WriteAFI(int flags, int afi, const unsigned char* uid8, unsigned char* data1)
{
    // afi is passed by address as the extra value of request::iso15693Flagged, and the exports
    // without one leave that argument out.
    return oneByteReply(request::iso15693Flagged(Command::ISO15693_WriteAFI, flags, uid8, &afi), data1);
}

READER_EXPORT ISO15693_WriteDSFID(int flags, int DSFID, const unsigned char* uid8, unsigned char* data1)
{
    return oneByteReply(request::iso15693Flagged(Command::ISO15693_WriteDSFID, flags, uid8, &DSFID), data1);
}

READER_EXPORT UL_HLRead(int mode, int blk_add, unsigned char* snr7, unsigned char* data16)
{
    // Pages 0 to 15 are read. A low(blk_add) of 16 returns api_status::OutOfRange with no
    // exchange.
    if (low(blk_add) > 15) return api_status::OutOfRange;
    return run(request::ulRead(mode, blk_add),
               [&](const ReplyView& r) { copies::ulRead(r, snr7, data16); });
}

READER_EXPORT UL_HLWrite(int mode, int blk_add, unsigned char* snr7, unsigned char* data4)
{
    // Page 0 is refused for writing as well, so only pages 1 to 15 reach the reader.
    if (low(blk_add) == 0 || low(blk_add) > 15) return api_status::OutOfRange;
    // data4 is the second output of copies::ulSerial here, whereas UL_Request passes snr7 twice.
    return run(request::ulWrite(mode, blk_add, data4),
               [&](const ReplyView& r) { copies::ulSerial(r, snr7, data4); });
}

READER_EXPORT UL_Request(int mode, unsigned char* snr7)
{
    return run(request::ulRequest(mode), [&](const ReplyView& r) { copies::ulSerial(r, snr7, snr7); });
}
