// ISO 15693 tags. Every export copies the reply data into the caller's data buffer after
// status 00; the UID travels when the flags byte is 22 (StayQuiet and Select: always).
#include "include/function.h"

#include "operations/common/export.h"
#include "operations/function/exchange.h"

using namespace reader;
using namespace reader::ops;

READER_EXPORT ISO15693_Inventory(unsigned char* Cardnumber, unsigned char* data)
{
    // Cardnumber gets the frame error byte whatever the status; a null Cardnumber is skipped.
    return run(request::iso15693Inventory(), [&](const Exchanged& x) {
        copyAfterSuccess(x, data);
        if (Cardnumber) *Cardnumber = frameErrorByte(x);  // the tag count is data[0]
    });
}

READER_EXPORT ISO15693_Read(int flags, int blk_add, int num_blk, const unsigned char* uid, unsigned char* data)
{
    return run(request::iso15693Read(flags, blk_add, num_blk, uid), copiedInto(data));
}

READER_EXPORT ISO15693_Write(int flags, int blk_add, int num_blk, const unsigned char* uid, unsigned char* data)
{
    // data is read into the request before run starts, so the write's block bytes are sent first
    // and the reply overwrites them only after status 00.
    return run(request::iso15693Write(flags, blk_add, num_blk, uid, data), copiedInto(data));
}

READER_EXPORT ISO15693_Lock(int flags, int num_blk, const unsigned char* uid, unsigned char* data)
{
    return run(request::iso15693Lock(flags, num_blk, uid), copiedInto(data));
}

READER_EXPORT ISO15693_StayQuiet(int flags, const unsigned char* uid, unsigned char* data)
{
    // The UID goes out regardless of flags, so a null uid refuses the request even when the flags
    // would not address the tag.
    return run(request::iso15693WithUid(Command::ISO15693_StayQuiet, flags, uid), copiedInto(data));
}

READER_EXPORT ISO15693_Select(int flags, const unsigned char* uid, unsigned char* data)
{
    return run(request::iso15693WithUid(Command::ISO15693_Select, flags, uid), copiedInto(data));
}

READER_EXPORT ISO15693_ResetToReady(int flags, const unsigned char* uid, unsigned char* data)
{
    // No value is given here, so the flags byte is followed only by the UID the flags allow.
    return run(request::iso15693Flagged(Command::ISO15693_ResetToReady, flags, uid), copiedInto(data));
}

READER_EXPORT ISO15693_WriteAFI(int flags, int afi, const unsigned char* uid, unsigned char* data)
{
    // &afi makes the AFI's low byte follow the flags, ahead of any UID.
    return run(request::iso15693Flagged(Command::ISO15693_WriteAFI, flags, uid, &afi), copiedInto(data));
}

READER_EXPORT ISO15693_LockAFI(int flags, const unsigned char* uid, unsigned char* data)
{
    return run(request::iso15693Flagged(Command::ISO15693_LockAFI, flags, uid), copiedInto(data));
}

READER_EXPORT ISO15693_WriteDSFID(int flags, int DSFID, const unsigned char* uid, unsigned char* data)
{
    // The DSFID's low byte follows the flags, ahead of any UID, the same layout as WriteAFI.
    return run(request::iso15693Flagged(Command::ISO15693_WriteDSFID, flags, uid, &DSFID), copiedInto(data));
}

READER_EXPORT ISO15693_LockDSFID(int flags, const unsigned char* uid, unsigned char* data)
{
    return run(request::iso15693Flagged(Command::ISO15693_LockDSFID, flags, uid), copiedInto(data));
}

READER_EXPORT ISO15693_GetSysInfo(int flag, const unsigned char* uid, unsigned char* data)
{
    return run(request::iso15693GetSysInfo(flag, uid), copiedInto(data));
}

READER_EXPORT ISO15693_GetMulSecurity(int flag, int blkAddr, int blkNum, const unsigned char* uid, unsigned char* data)
{
    // Same layout as ISO15693_Read: flags, first block, count, then any UID.
    return run(request::iso15693GetMulSecurity(flag, blkAddr, blkNum, uid), copiedInto(data));
}

READER_EXPORT ISO15693_TransCOSCmd(const unsigned char* cmd, int cmdSize, unsigned char* data)
{
    // cmdSize becomes both the count byte and the number of bytes sent; a negative cmdSize or a
    // null cmd refuses the request.
    return run(request::transCos(Command::ISO15693_TransCOSCmd, cmd, cmdSize), copiedInto(data));
}

