// Command bytes, reply status, reader error codes and the small code sets and fixed
// bytes that travel inside command data.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace reader {

// Every command byte a deliverable sends, X(operation name, byte): the one list that gives
// the Command enumerators and their names. MF_TypeATransCOSCmd shares 0D with TypeB_TransCOS.
#define READER_COMMANDS(X) \
    X(MF_Request, 0x03) \
    X(MF_Anticoll, 0x04) \
    X(MF_Select, 0x05) \
    X(MF_Halt, 0x06) \
    X(TypeB_Request, 0x09) \
    X(Type_B, 0x0A) \
    X(SelectType_B, 0x0B) \
    X(Request_AB, 0x0C) \
    X(TypeB_TransCOS, 0x0D) \
    X(SetReadMode, 0x0F) \
    X(ISO15693_Inventory, 0x10) \
    X(ISO15693_Read, 0x11) \
    X(ISO15693_Write, 0x12) \
    X(ISO15693_Lock, 0x13) \
    X(ISO15693_StayQuiet, 0x14) \
    X(ISO15693_Select, 0x15) \
    X(ISO15693_ResetToReady, 0x16) \
    X(ISO15693_WriteAFI, 0x17) \
    X(ISO15693_LockAFI, 0x18) \
    X(ISO15693_WriteDSFID, 0x19) \
    X(ISO15693_LockDSFID, 0x1A) \
    X(ISO15693_GetSysInfo, 0x1B) \
    X(ISO15693_GetMulSecurity, 0x1C) \
    X(ISO15693_TransCOSCmd, 0x1D) \
    X(MF_Read, 0x20) \
    X(MF_Write, 0x21) \
    X(MF_InitValue, 0x22) \
    X(MF_Dec, 0x23) \
    X(MF_Inc, 0x24) \
    X(MF_Getsnr, 0x25) \
    X(TYPEB_SFZSNR, 0x26) \
    X(TYPEB_SFZFILEID, 0x27) \
    X(MF_Restore, 0x28) \
    X(API_QZLoadKey, 0x40) \
    X(API_QZReset, 0x41) \
    X(API_QZKeyVerify, 0x42) \
    X(API_QZCreateFile, 0x43) \
    X(API_QZSelectFile, 0x44) \
    X(API_QZWriteRecord, 0x45) \
    X(API_QZReadRecord, 0x46) \
    X(API_QZModifyKey, 0x47) \
    X(SetDeviceAddress, 0x80) \
    X(SetBandrate, 0x81) \
    X(SetSerNum, 0x82) \
    X(GetSerNum, 0x83) \
    X(WriteUserInfo, 0x84) \
    X(ReadUserInfo, 0x85) \
    X(GetVersionNum, 0x86) \
    X(ControlLEDR, 0x87) \
    X(ControlLED, 0x88) \
    X(ControlBuzzer, 0x89) \
    X(ReadUserData, 0x8B) \
    X(WriteUserData, 0x8C) \
    X(CTR_BUZLED, 0x8E) \
    X(UL_HLRead, 0xE0) \
    X(UL_HLWrite, 0xE1) \
    X(UL_Request, 0xE3)

enum class Command : std::uint8_t {
#define READER_COMMAND_ENUMERATOR(name, byte) name = byte,
    READER_COMMANDS(READER_COMMAND_ENUMERATOR)
#undef READER_COMMAND_ENUMERATOR
};

constexpr std::uint8_t code(Command c) { return static_cast<std::uint8_t>(c); }

// The operation's name for a command byte; empty for a byte no deliverable sends.
std::string_view commandName(std::uint8_t command);
inline bool isKnownCommand(std::uint8_t command) { return !commandName(command).empty(); }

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

// Data byte of command 81.
enum class BaudRateCode : std::uint8_t { B9600 = 0, B19200 = 1, B38400 = 2, B57600 = 3, B115200 = 4 };

std::optional<unsigned> baudForCode(std::uint8_t code);
std::optional<BaudRateCode> codeForBaud(unsigned baud);

}  // namespace reader
