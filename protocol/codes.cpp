#include "protocol/codes.h"

#include <array>
#include <utility>

namespace reader {

namespace {

using Named = std::pair<std::uint8_t, std::string_view>;

constexpr std::array kCommandNames = {
    Named{0x03, "MF_Request"},
    Named{0x04, "MF_Anticoll"},
    Named{0x05, "MF_Select"},
    Named{0x06, "MF_Halt"},
    Named{0x09, "TypeB_Request"},
    Named{0x0A, "Type_B"},
    Named{0x0B, "SelectType_B"},
    Named{0x0C, "Request_AB"},
    Named{0x0D, "TypeB_TransCOS"},
    Named{0x0F, "SetReadMode"},
    Named{0x10, "ISO15693_Inventory"},
    Named{0x11, "ISO15693_Read"},
    Named{0x12, "ISO15693_Write"},
    Named{0x13, "ISO15693_Lock"},
    Named{0x14, "ISO15693_StayQuiet"},
    Named{0x15, "ISO15693_Select"},
    Named{0x16, "ISO15693_ResetToReady"},
    Named{0x17, "ISO15693_WriteAFI"},
    Named{0x18, "ISO15693_LockAFI"},
    Named{0x19, "ISO15693_WriteDSFID"},
    Named{0x1A, "ISO15693_LockDSFID"},
    Named{0x1B, "ISO15693_GetSysInfo"},
    Named{0x1C, "ISO15693_GetMulSecurity"},
    Named{0x1D, "ISO15693_TransCOSCmd"},
    Named{0x20, "MF_Read"},
    Named{0x21, "MF_Write"},
    Named{0x22, "MF_InitValue"},
    Named{0x23, "MF_Dec"},
    Named{0x24, "MF_Inc"},
    Named{0x25, "MF_Getsnr"},
    Named{0x26, "TYPEB_SFZSNR"},
    Named{0x27, "TYPEB_SFZFILEID"},
    Named{0x28, "MF_Restore"},
    Named{0x40, "API_QZLoadKey"},
    Named{0x41, "API_QZReset"},
    Named{0x42, "API_QZKeyVerify"},
    Named{0x43, "API_QZCreateFile"},
    Named{0x44, "API_QZSelectFile"},
    Named{0x45, "API_QZWriteRecord"},
    Named{0x46, "API_QZReadRecord"},
    Named{0x47, "API_QZModifyKey"},
    Named{0x80, "SetDeviceAddress"},
    Named{0x81, "SetBandrate"},
    Named{0x82, "SetSerNum"},
    Named{0x83, "GetSerNum"},
    Named{0x84, "WriteUserInfo"},
    Named{0x85, "ReadUserInfo"},
    Named{0x86, "GetVersionNum"},
    Named{0x87, "ControlLEDR"},
    Named{0x88, "ControlLED"},
    Named{0x89, "ControlBuzzer"},
    Named{0x8B, "ReadUserData"},
    Named{0x8C, "WriteUserData"},
    Named{0x8E, "CTR_BUZLED"},
    Named{0xE0, "UL_HLRead"},
    Named{0xE1, "UL_HLWrite"},
    Named{0xE3, "UL_Request"},
};

constexpr std::array<unsigned, 5> kBaudRates = {9600, 19200, 38400, 57600, 115200};

}  // namespace

std::string_view commandName(std::uint8_t command)
{
    for (const auto& [value, name] : kCommandNames) {
        if (value == command) return name;
    }
    return {};
}

bool isDefinedErrorCode(std::uint8_t value)
{
    if (value < 0x80 || value > 0x96) return false;
    return value != 0x86 && value != 0x88 && value != 0x8D && value != 0x8E;
}

std::optional<RequestCode> requestCodeForMode(int mode)
{
    switch (mode & 0xFF) {
    case 0: return RequestCode::All;
    case 1: return RequestCode::Idle;
    default: return std::nullopt;
    }
}

std::optional<unsigned> baudForCode(std::uint8_t code)
{
    if (code >= kBaudRates.size()) return std::nullopt;
    return kBaudRates[code];
}

std::optional<BaudRateCode> codeForBaud(unsigned baud)
{
    for (std::size_t i = 0; i < kBaudRates.size(); ++i) {
        if (kBaudRates[i] == baud) return static_cast<BaudRateCode>(i);
    }
    return std::nullopt;
}

}  // namespace reader
