// Command bytes, reply status, reader error codes and the small code sets and fixed
// bytes that travel inside command data.
#pragma once

#include <cstdint>
#include <optional>

namespace reader {

// Who serves a command: the reader itself, the card in the reader's own slot (the key and
// file commands), or a card in the field, by air interface.
enum class CommandFamily : std::uint8_t { Reader, KeyFile, Iso14443A, Iso14443B, Iso15693 };

// Every command byte a deliverable sends, X(operation name, byte, CommandFamily): the one list
// that gives the Command enumerators and their families. MF_TypeATransCOSCmd shares 0D
// with TypeB_TransCOS.
#define READER_COMMANDS(X) \
    X(MF_Request, 0x03, Iso14443A) \
    X(MF_Anticoll, 0x04, Iso14443A) \
    X(MF_Select, 0x05, Iso14443A) \
    X(MF_Halt, 0x06, Iso14443A) \
    X(TypeB_Request, 0x09, Iso14443B) \
    X(Type_B, 0x0A, Iso14443B) \
    X(SelectType_B, 0x0B, Iso14443B) \
    X(Request_AB, 0x0C, Iso14443B) \
    X(TypeB_TransCOS, 0x0D, Iso14443B) \
    X(SetReadMode, 0x0F, Reader) \
    X(ISO15693_Inventory, 0x10, Iso15693) \
    X(ISO15693_Read, 0x11, Iso15693) \
    X(ISO15693_Write, 0x12, Iso15693) \
    X(ISO15693_Lock, 0x13, Iso15693) \
    X(ISO15693_StayQuiet, 0x14, Iso15693) \
    X(ISO15693_Select, 0x15, Iso15693) \
    X(ISO15693_ResetToReady, 0x16, Iso15693) \
    X(ISO15693_WriteAFI, 0x17, Iso15693) \
    X(ISO15693_LockAFI, 0x18, Iso15693) \
    X(ISO15693_WriteDSFID, 0x19, Iso15693) \
    X(ISO15693_LockDSFID, 0x1A, Iso15693) \
    X(ISO15693_GetSysInfo, 0x1B, Iso15693) \
    X(ISO15693_GetMulSecurity, 0x1C, Iso15693) \
    X(ISO15693_TransCOSCmd, 0x1D, Iso15693) \
    X(MF_Read, 0x20, Iso14443A) \
    X(MF_Write, 0x21, Iso14443A) \
    X(MF_InitValue, 0x22, Iso14443A) \
    X(MF_Dec, 0x23, Iso14443A) \
    X(MF_Inc, 0x24, Iso14443A) \
    X(MF_Getsnr, 0x25, Iso14443A) \
    X(TYPEB_SFZSNR, 0x26, Iso14443B) \
    X(TYPEB_SFZFILEID, 0x27, Iso14443B) \
    X(MF_Restore, 0x28, Iso14443A) \
    X(API_QZLoadKey, 0x40, KeyFile) \
    X(API_QZReset, 0x41, KeyFile) \
    X(API_QZKeyVerify, 0x42, KeyFile) \
    X(API_QZCreateFile, 0x43, KeyFile) \
    X(API_QZSelectFile, 0x44, KeyFile) \
    X(API_QZWriteRecord, 0x45, KeyFile) \
    X(API_QZReadRecord, 0x46, KeyFile) \
    X(API_QZModifyKey, 0x47, KeyFile) \
    X(SetDeviceAddress, 0x80, Reader) \
    X(SetBandrate, 0x81, Reader) \
    X(SetSerNum, 0x82, Reader) \
    X(GetSerNum, 0x83, Reader) \
    X(WriteUserInfo, 0x84, Reader) \
    X(ReadUserInfo, 0x85, Reader) \
    X(GetVersionNum, 0x86, Reader) \
    X(ControlLEDR, 0x87, Reader) \
    X(ControlLED, 0x88, Reader) \
    X(ControlBuzzer, 0x89, Reader) \
    X(ReadUserData, 0x8B, Reader) \
    X(WriteUserData, 0x8C, Reader) \
    X(CTR_BUZLED, 0x8E, Reader) \
    X(UL_HLRead, 0xE0, Iso14443A) \
    X(UL_HLWrite, 0xE1, Iso14443A) \
    X(UL_Request, 0xE3, Iso14443A)

enum class Command : std::uint8_t {
#define READER_COMMAND_ENUMERATOR(name, byte, family) name = byte,
    READER_COMMANDS(READER_COMMAND_ENUMERATOR)
#undef READER_COMMAND_ENUMERATOR
};

constexpr std::uint8_t code(Command c) { return static_cast<std::uint8_t>(c); }

// Who serves a command byte; nothing for a byte no deliverable sends.
std::optional<CommandFamily> commandFamily(std::uint8_t command);

// Reply byte 3.
enum class ReaderStatus : std::uint8_t {
    Success = 0x00,
    Failure = 0x01,  // a ReaderErrorCode follows in byte 4
};

constexpr std::uint8_t code(ReaderStatus s) { return static_cast<std::uint8_t>(s); }

// Reply byte 4 after status 01.
enum class ReaderErrorCode : std::uint8_t {
    ParametersSet = 0x80,
    SetParametersFailed = 0x81,
    Timeout = 0x82,
    NoCard = 0x83,
    CardDataWrong = 0x84,
    WrongInputOrFormat = 0x85,
    UnknownError = 0x87,
    CommandParameterWrong = 0x89,
    BlockInitError = 0x8A,
    AnticollisionSerialWrong = 0x8B,
    AuthenticationFailed = 0x8C,
    UndefinedCommand = 0x8F,
    CardUnsupported = 0x90,
    CommandFormatWrong = 0x91,
    FlagsOptionUnsupported = 0x92,
    BlockMissing = 0x93,
    ObjectLocked = 0x94,
    LockFailed = 0x95,
    WriteFailed = 0x96,
};

constexpr std::uint8_t code(ReaderErrorCode c) { return static_cast<std::uint8_t>(c); }

// A nonzero status handed through: 0 to 255 in the serial build and function,
// a signed byte (-128 to 127) in the USB build.
constexpr int statusAsUnsigned(std::uint8_t status) { return status; }
constexpr int statusAsSigned(std::uint8_t status) { return static_cast<std::int8_t>(status); }

// First data byte of commands 20 to 24.
namespace mifare_mode {
inline constexpr std::uint8_t AllCards = 0x01;  // clear: idle cards only
inline constexpr std::uint8_t KeyB = 0x02;      // clear: key A
constexpr std::uint8_t make(bool allCards, bool keyB)
{
    return static_cast<std::uint8_t>((allCards ? AllCards : 0) | (keyB ? KeyB : 0));
}
}  // namespace mifare_mode

// Data byte of command 03, first data byte of command 25.
enum class RequestCode : std::uint8_t { Idle = 0x26, All = 0x52 };

// The mode argument of MF_Request in the tavi builds: low byte 0 is all cards,
// 1 idle cards; anything else is refused.
std::optional<RequestCode> requestCodeForMode(int mode);

constexpr std::uint8_t code(RequestCode c) { return static_cast<std::uint8_t>(c); }

// Second data byte of commands 25 and 26.
enum class Halt : std::uint8_t { LeaveActive = 0x00, HaltAfterRead = 0x01 };

constexpr std::uint8_t code(Halt h) { return static_cast<std::uint8_t>(h); }

// First data byte of commands E0, E1, E3.
enum class UltralightMode : std::uint8_t { Idle = 0x00, All = 0x01 };

constexpr std::uint8_t code(UltralightMode m) { return static_cast<std::uint8_t>(m); }

// Fixed request data.
namespace request_data {
// Command 10: the bytes after the command byte.
inline constexpr std::uint8_t Inventory[] = {0x06, 0x00, 0x00};
// Command E1: the byte between the mode and the page.
inline constexpr std::uint8_t UltralightWrite = 0x01;
// Commands 8B and 8C address the reader's user-data area from 4000 (hex), 640 bytes.
inline constexpr int UserDataFirst = 0x4000;
inline constexpr int UserDataSize = 640;
}  // namespace request_data

// ISO 15693 request flags, passed through as given.
namespace iso15693_flags {
inline constexpr std::uint8_t Plain = 0x02;
inline constexpr std::uint8_t Addressed = 0x22;
inline constexpr std::uint8_t Option42 = 0x42;
inline constexpr std::uint8_t Option52 = 0x52;
// The UID follows the flags byte exactly when the flags byte is 22; 62 carries none.
constexpr bool carriesUid(std::uint8_t flags) { return flags == Addressed; }
}  // namespace iso15693_flags

// The report a reader in active reading mode sends unasked for each card it detects:
// ReportStart, the card's type, its id.
inline constexpr std::uint8_t ReportStart = 0x02;
enum class ReportedCard : std::uint8_t { Classic = 0x01, Ultralight = 0x02, TypeB = 0x03, ResidentId = 0x04, Iso15693 = 0x05 };

constexpr std::uint8_t code(ReportedCard c) { return static_cast<std::uint8_t>(c); }

// Data byte of command 81.
enum class BaudRateCode : std::uint8_t { B9600 = 0, B19200 = 1, B38400 = 2, B57600 = 3, B115200 = 4 };

std::optional<unsigned> baudForCode(std::uint8_t code);
std::optional<BaudRateCode> codeForBaud(unsigned baud);

}  // namespace reader
