// Exports of the tavi library's USB build: one exchange per call with the reader at address
// 00 through the usb library, the reply's status handed back as a signed byte.
#include "tavi_usb.h"

#include "operations/common/reply.h"
#include "operations/common/request.h"
#include "protocol/codes.h"
#include "protocol/frame.h"
#include "transport/usb/usb_link.h"

#include <optional>

namespace {

using namespace reader;
using namespace reader::ops;
using tavi::usbLink;

// Frame offset r[4], from which the copies in this file read the reply's data.
constexpr std::size_t D = frame_pos::Data;  // r[4]

// An exchange that did not happen reads like a short write.
constexpr int kNothingExchanged = api_status::AddressMismatch;

// Frames the request to address 00 and exchanges it. Returns the early result: 10 when the
// request is refused (a missing buffer, or a frame that does not fit the send buffer;
// nothing sent), `foreign` when the reply is not from address 00 (also after a short write
// or a read that delivered nothing); nothing when the reply is ours to evaluate.
std::optional<int> exchange(const Request& request, int foreign = api_status::AddressMismatch)
{
    // A refused request returns before the link is touched, so the link's previous frame and reply
    // are left as they were.
    if (request.refused()) return api_status::OutOfRange;
    tavi::UsbLink& link = usbLink();
    // beginUsbFrame starts a fresh frame. The puts then add LEN, the command and the data in that
    // order before the send.
    link.beginUsbFrame();
    link.putFrameByte(request.len());
    link.putFrameByte(request.command());
    link.putFrameBytes(request.data());
    if (!link.sendUsbFrame()) return api_status::OutOfRange;
    // replyAddressDiffers is only asked after sendUsbFrame returned true. The default foreign is
    // AddressMismatch, and ISO15693_GetSysInfo and ISO15693_Inventory pass ReplyMismatch.
    if (link.replyAddressDiffers()) return foreign;
    return std::nullopt;
}

// The view reads the link's last reply, so it holds this export's reply only when taken after
// exchange returned nothing.
ReplyView reply() { return ReplyView(usbLink().reply()); }

// statusAsSigned reads the status byte as signed, so a status of 0xFF comes back as -1.
int signedStatus(const ReplyView& r) { return statusAsSigned(r.status()); }

// The shape of most exports: exchange, then on a reply from address 00 `copy` takes what
// the caller asked for, and the result is the reply's status as a signed byte.
template <class Copy>
int statusAfter(const Request& request, Copy&& copy, int foreign = api_status::AddressMismatch)
{
    // An early result skips the copy, so the caller's buffers are untouched when the request was
    // refused, the send failed or the reply came from another address.
    if (auto early = exchange(request, foreign)) return *early;
    ReplyView r = reply();
    // The copy runs before the status is read, on failed replies too. Inline lambdas such as those
    // of TYPEB_SFZSNR and ISO15693_Read test succeeded() or failed() themselves.
    copy(r);
    return signedStatus(r);
}

// The copy for exports whose reply gives the caller nothing but the status.
constexpr auto kNoCopy = [](const ReplyView&) {};

// The exports whose reply carries only the byte after the status.
int oneByteReply(const Request& request, unsigned char* data1)
{
    return statusAfter(request, [&](const ReplyView& r) { copies::firstDataByte(r, data1); });
}

// The frame's bytes from r[4] to its end byte: LEN + 1 of them, within the bytes read.
void copyThroughEnd(const ReplyView& r, unsigned char* out) { r.copy(D, r.len() + 1u, out); }

// No exception crosses the boundary.
template <class Body>
int guarded(Body body) noexcept
{
    // Every export except GetRecData runs its body in here, so an exception while building,
    // sending or copying returns kNothingExchanged rather than leaving the C boundary.
    try {
        return body();
    } catch (...) {
        return kNothingExchanged;
    }
}

}  // namespace

// Each export has C linkage, the header's TAVI_USB_API and TAVI_USB_CALL, and an int result.
#define TAVI_EXPORT extern "C" TAVI_USB_API int TAVI_USB_CALL

TAVI_EXPORT GetRecData(int waitMs)
{
    // Forwarded to the link with the caller's wait. Unlike every other export, it is not wrapped
    // in guarded.
    return usbLink().getRecData(waitMs);
}

TAVI_EXPORT MF_Request(int inf_mode, unsigned char* data2)
{
    return guarded([&] {
        // MF_Request skips statusAfter so it can answer api_status::Ok or api_status::NoReply
        // instead of the signed status. An unmapped mode returns OutOfRange with nothing sent.
        std::optional<RequestCode> code = requestCodeForMode(inf_mode);
        if (!code) return api_status::OutOfRange;
        if (auto early = exchange(request::mfRequest(*code))) return *early;
        ReplyView r = reply();
        copies::mfRequest(r, data2);
        return r.succeeded() ? api_status::Ok : api_status::NoReply;
    });
}

TAVI_EXPORT MF_Anticoll(unsigned char* snr4, unsigned char* status1)
{
    return guarded([&] {
        return statusAfter(request::mfAnticoll(),
                           [&](const ReplyView& r) { copies::mfAnticoll(r, snr4, status1); });
    });
}

TAVI_EXPORT MF_Select(unsigned char* snr4)
{
    return guarded([&] {
        return statusAfter(request::mfSelect(snr4), [&](const ReplyView& r) { copies::mfSelect(r, snr4); });
    });
}

TAVI_EXPORT MF_Halt(void)
{
    return guarded([&] {
        return statusAfter(request::mfHalt(), kNoCopy);
    });
}

TAVI_EXPORT SetDeviceAddress(int newAddress, unsigned char* data1)
{
    return guarded([&] { return oneByteReply(request::oneByte(Command::SetDeviceAddress, newAddress), data1); });
}

TAVI_EXPORT SetBandrate(int baudRateCode, unsigned char* data1)
{
    return guarded([&] { return oneByteReply(request::oneByte(Command::SetBandrate, baudRateCode), data1); });
}

TAVI_EXPORT SetSerNum(const unsigned char* serial8, unsigned char* data1)
{
    return guarded([&] { return oneByteReply(request::setSerNum(serial8), data1); });
}

TAVI_EXPORT TYPEB_SFZSNR(int mode, int halt, unsigned char* snr1, unsigned char* value8)
{
    return guarded([&] {
        return statusAfter(request::twoBytes(Command::TYPEB_SFZSNR, mode, halt), [&](const ReplyView& r) {
            // On success snr1 gets r[4] and value8 gets the 8 bytes r[5] to r[12]. On failure only
            // r[4] goes to snr1, and any other status leaves both untouched.
            if (r.succeeded()) {
                r.copy(D, 1, snr1);
                r.copy(D + 1, 8, value8);
            } else if (r.failed()) {
                r.copy(D, 1, snr1);
            }
        });
    });
}

TAVI_EXPORT GetSerNum(unsigned char* data9)
{
    return guarded([&] {
        return statusAfter(request::plain(Command::GetSerNum),
                           [&](const ReplyView& r) { copies::fixed(r, data9, 9); });
    });
}

TAVI_EXPORT ControlLED(int freq, int duration, unsigned char* data1)
{
    return guarded([&] { return oneByteReply(request::twoBytes(Command::ControlLED, freq, duration), data1); });
}

TAVI_EXPORT ControlBuzzer(int freq, int duration, unsigned char* data1)
{
    return guarded([&] { return oneByteReply(request::twoBytes(Command::ControlBuzzer, freq, duration), data1); });
}

TAVI_EXPORT GetVersionNum(unsigned char* data)
{
    return guarded([&] {
        // For example, LEN 0x05 copies the 6 bytes r[4] to r[9] into data.
        return statusAfter(request::plain(Command::GetVersionNum),
                           [&](const ReplyView& r) { copyThroughEnd(r, data); });
    });
}

TAVI_EXPORT TypeB_Request(unsigned char* data)
{
    return guarded([&] {
        return statusAfter(request::typeBRequest(), [&](const ReplyView& r) { copies::typeBAnswer(r, data); });
    });
}

TAVI_EXPORT Type_B(unsigned char* data)
{
    return guarded([&] {
        return statusAfter(request::typeBAnticoll(), [&](const ReplyView& r) { copies::typeBAnswer(r, data); });
    });
}

TAVI_EXPORT MF_Restore(int mode, int cardlength, unsigned char* data)
{
    return guarded([&] {
        // data carries the request's bytes and then takes the reply, so it is read before it is
        // overwritten.
        return statusAfter(request::mfRestore(mode, cardlength, data),
                           [&](const ReplyView& r) { copies::mfRestore(r, data); });
    });
}

TAVI_EXPORT MF_Getsnr(int mode, int halt, unsigned char* snr1, unsigned char* value4)
{
    return guarded([&] {
        return statusAfter(request::getSnr(mode, halt),
                           [&](const ReplyView& r) { copies::getSnr(r, snr1, value4); });
    });
}

TAVI_EXPORT ISO15693_WriteUserInfo(int num_blk, int num_length, const unsigned char* data)
{
    return guarded([&] {
        return statusAfter(request::writeUserInfo(num_blk, num_length, data), kNoCopy);
    });
}

TAVI_EXPORT MF_Read(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return guarded([&] {
        // The zero-count check sits inside guarded but before exchange, so nothing is sent for it.
        if (low(num_blk) == 0) return api_status::OutOfRange;
        return statusAfter(request::mfRead(mode, blk_add, num_blk, snr),
                           [&](const ReplyView& r) { copies::mfRead(r, snr, data, num_blk); });
    });
}

TAVI_EXPORT MF_Write(int mode, int blk_add, int num_blk, unsigned char* snr, unsigned char* data)
{
    return guarded([&] {
        // Counts 1 to 15 pass, and a low(num_blk) of 16 returns OutOfRange with nothing sent.
        if (low(num_blk) == 0 || low(num_blk) > 15) return api_status::OutOfRange;
        return statusAfter(request::mfWrite(mode, blk_add, num_blk, snr, data),
                           [&](const ReplyView& r) { copies::mfWrite(r, snr, data); });
    });
}

TAVI_EXPORT MF_InitValue(int mode, int sec_num, unsigned char* snr, const unsigned char* value4)
{
    return guarded([&] {
        // value4 is const here, so copies::mfValue gets nullptr for its value output. MF_Dec and
        // MF_Inc give it value4.
        return statusAfter(request::mfValue(Command::MF_InitValue, mode, sec_num, snr, value4),
                           [&](const ReplyView& r) { copies::mfValue(r, snr, nullptr); });
    });
}

TAVI_EXPORT MF_Dec(int mode, int sec_num, unsigned char* snr, unsigned char* value4)
{
    return guarded([&] {
        return statusAfter(request::mfValue(Command::MF_Dec, mode, sec_num, snr, value4),
                           [&](const ReplyView& r) { copies::mfValue(r, snr, value4); });
    });
}

TAVI_EXPORT MF_Inc(int mode, int sec_num, unsigned char* snr, unsigned char* value4)
{
    return guarded([&] {
        return statusAfter(request::mfValue(Command::MF_Inc, mode, sec_num, snr, value4),
                           [&](const ReplyView& r) { copies::mfValue(r, snr, value4); });
    });
}

TAVI_EXPORT ISO15693_Read(int flags, int blk_add, int num_blk, const unsigned char* uid8, unsigned char* data)
{
    return guarded([&] {
        // A zero count answers api_status::ArgumentRefused, as in ISO15693_Lock, whereas
        // ISO15693_Write and MF_Read answer OutOfRange.
        if (low(num_blk) == 0) return api_status::ArgumentRefused;
        // For example, a success with LEN 0x09 copies the 8 bytes r[4] to r[11], and a failure
        // copies only the error code at r[4].
        return statusAfter(request::iso15693Read(flags, blk_add, num_blk, uid8), [&](const ReplyView& r) {
            // LEN - 1 bytes after 00, none when LEN is 01; the error code after 01.
            if (r.succeeded() && r.len() > 1) r.copy(D, r.len() - 1u, data);
            else if (r.failed()) r.copy(D, 1, data);
        });
    });
}

TAVI_EXPORT ISO15693_Write(int flags, int blk_add, int num_blk, const unsigned char* uid8, unsigned char* data)
{
    return guarded([&] {
        if (low(num_blk) == 0) return api_status::OutOfRange;
        return statusAfter(request::iso15693Write(flags, blk_add, num_blk, uid8, data),
                           [&](const ReplyView& r) { copies::iso15693Write(r, data); });
    });
}

TAVI_EXPORT ISO15693_Lock(int flags, int num_blk, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        if (low(num_blk) == 0) return api_status::ArgumentRefused;
        return oneByteReply(request::iso15693Lock(flags, num_blk, uid8), data1);
    });
}

TAVI_EXPORT TypeB_TransCOS(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return guarded([&] {
        return statusAfter(request::transCos(Command::TypeB_TransCOS, cmd, cmdSize), [&](const ReplyView& r) {
            // For example, LEN 0x05 copies the 5 bytes r[4] to r[8], one fewer than copyThroughEnd
            // would.
            r.copy(D, r.len(), data);  // the response and the BCC
        });
    });
}

TAVI_EXPORT MF_TypeATransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return guarded([&] {
        // The request is framed under Command::TypeB_TransCOS and the early results still apply.
        // After that no status is read.
        if (auto early = exchange(request::transCos(Command::TypeB_TransCOS, cmd, cmdSize))) return *early;
        ReplyView r = reply();
        copies::typeATransCos(r, data, cmdSize);
        // The result is LEN as a plain int, so 0x12 returns 18 even when the reply's status is a
        // failure.
        return static_cast<int>(r.len());
    });
}

TAVI_EXPORT ISO15693_TransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    return guarded([&] {
        // LEN 0x00 or 0x01 copies nothing, and LEN 0x04 copies the 3 bytes r[4] to r[6].
        return statusAfter(request::transCos(Command::ISO15693_TransCOSCmd, cmd, cmdSize),
                           [&](const ReplyView& r) { if (r.len() > 1) r.copy(D, r.len() - 1u, data); });
    });
}

TAVI_EXPORT ISO15693_GetSysInfo(int flag, const unsigned char* uid8, unsigned char* data)
{
    return guarded([&] {
        constexpr std::uint8_t kFullLen = 0x10;
        if (auto early = exchange(request::iso15693GetSysInfo(flag, uid8), api_status::ReplyMismatch)) return *early;
        ReplyView r = reply();
        // r[4] goes to data before the length check, so a reply with another LEN still leaves its
        // first data byte there.
        copies::firstDataByte(r, data);
        // Only LEN 0x10 passes, and then copyThroughEnd writes 17 bytes from r[4] over data. Any
        // other LEN returns AddressMismatch, and a reply from another address gives ReplyMismatch.
        if (r.len() != kFullLen) return api_status::AddressMismatch;
        copyThroughEnd(r, data);
        return signedStatus(r);
    });
}

TAVI_EXPORT ISO15693_GetMulSecurity(int flag, int blkAddr, int blkNum, const unsigned char* uid8, unsigned char* data)
{
    return guarded([&] {
        if (auto early = exchange(request::iso15693GetMulSecurity(flag, blkAddr, blkNum, uid8))) return *early;
        ReplyView r = reply();
        // For example, blkNum 4 needs r[4] to equal 4, and then LEN + 1 bytes from r[4] are
        // copied. Otherwise AddressMismatch returns with data untouched, the same code as a reply
        // from another address.
        if (r.at(D) != low(blkNum)) return api_status::AddressMismatch;
        copyThroughEnd(r, data);
        return signedStatus(r);
    });
}

TAVI_EXPORT ISO15693_Inventory(unsigned char* Cardnumber, unsigned char* data)
{
    return guarded([&] {
        // ReplyMismatch replaces the default result for a reply from another address.
        return statusAfter(
            request::iso15693Inventory(), [&](const ReplyView& r) { copies::iso15693Inventory(r, Cardnumber, data); },
            api_status::ReplyMismatch);
    });
}

TAVI_EXPORT ISO15693_StayQuiet(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        // StayQuiet and Select pass true as the last argument of request::iso15693Flagged, and the
        // reset, lock and write exports pass false. nullptr fills the extra-value slot that
        // WriteAFI and WriteDSFID fill with their value's address.
        return oneByteReply(request::iso15693Flagged(Command::ISO15693_StayQuiet, flags, nullptr, uid8, true), data1);
    });
}

TAVI_EXPORT ISO15693_Select(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        return oneByteReply(request::iso15693Flagged(Command::ISO15693_Select, flags, nullptr, uid8, true), data1);
    });
}

TAVI_EXPORT ISO15693_ResetToReady(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        return oneByteReply(request::iso15693Flagged(Command::ISO15693_ResetToReady, flags, nullptr, uid8, false), data1);
    });
}

TAVI_EXPORT ISO15693_LockAFI(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        return oneByteReply(request::iso15693Flagged(Command::ISO15693_LockAFI, flags, nullptr, uid8, false), data1);
    });
}

TAVI_EXPORT ISO15693_LockDSFID(int flags, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        return oneByteReply(request::iso15693Flagged(Command::ISO15693_LockDSFID, flags, nullptr, uid8, false), data1);
    });
}

TAVI_EXPORT ISO15693_WriteAFI(int flags, int afi, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        return oneByteReply(request::iso15693Flagged(Command::ISO15693_WriteAFI, flags, &afi, uid8, false), data1);
    });
}

TAVI_EXPORT ISO15693_WriteDSFID(int flags, int DSFID, const unsigned char* uid8, unsigned char* data1)
{
    return guarded([&] {
        return oneByteReply(request::iso15693Flagged(Command::ISO15693_WriteDSFID, flags, &DSFID, uid8, false), data1);
    });
}

TAVI_EXPORT UL_HLRead(int mode, int blk_add, unsigned char* snr7, unsigned char* data16)
{
    return guarded([&] {
        // Pages 0 to 15 pass, and 16 returns OutOfRange with nothing sent.
        if (low(blk_add) > 15) return api_status::OutOfRange;
        return statusAfter(request::ulRead(mode, blk_add),
                           [&](const ReplyView& r) { copies::ulRead(r, snr7, data16); });
    });
}

TAVI_EXPORT UL_HLWrite(int mode, int blk_add, unsigned char* snr7, unsigned char* data4)
{
    return guarded([&] {
        // Page 0 is refused for writing too.
        if (low(blk_add) == 0 || low(blk_add) > 15) return api_status::OutOfRange;
        // data4 is also the second output of copies::ulSerial, so the reply may write into the
        // caller's data buffer.
        return statusAfter(request::ulWrite(mode, blk_add, data4),
                           [&](const ReplyView& r) { copies::ulSerial(r, snr7, data4); });
    });
}

TAVI_EXPORT UL_Request(int mode, unsigned char* snr7)
{
    return guarded([&] {
        // snr7 is passed as both outputs of copies::ulSerial.
        return statusAfter(request::ulRequest(mode), [&](const ReplyView& r) { copies::ulSerial(r, snr7, snr7); });
    });
}
