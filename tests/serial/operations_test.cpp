// Every export of the serial build through the loaded library and a pty: the frame sent,
// byte for byte, the copies into the caller's buffers and the result.
#include "tests/serial/serial_fixture.h"

#include <algorithm>
#include <functional>

using namespace tavi_test;

namespace {

// Key the block-command rows put into buffer a. A successful reply writes the four-byte serial
// over its first four bytes, so the expected buffer is the serial followed by A4 A5, the key's
// last two bytes.
const Bytes kKey{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5};
// Eight-byte UID used both by the ISO 15693 tag commands and as the reader serial number that
// API_SetSerNum sends and API_GetSerNum copies back after a 00 byte.
const Bytes kUid{0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8};
// Four-byte card serial carried by the scripted MIFARE and block-command replies.
const Bytes kSerial{0x11, 0x22, 0x33, 0x44};
// Seven-byte serial of the Ultralight replies, copied whole into buffer a.
const Bytes kSerial7{0x04, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76};

// One row of a table that runCases plays: the reply is scripted before the call, then the return
// value, the single frame on the line and both buffer prefixes are compared.
struct OpCase {
    // Row label, shown through SCOPED_TRACE when a check of the row fails.
    const char* what;
    // Gets the handle and fresh buffers, fills any input the export reads, then makes the one
    // call. Its int is compared with result, so a row may fold extra output into it, as the
    // QXL_Read row does with its count.
    std::function<int(int handle, Buffers&)> call;
    Bytes request;  // the frame expected on the line
    Bytes reply;    // what the reader answers, exactly
    // The export's return value as the caller sees it, not always the reply's status byte:
    // MF_Request turns a failing status into 4, ISO15693_GetSysInfo into 5.
    int result;
    Bytes a;        // expected start of buffer a; the byte after stays untouched
    // Expected start of buffer b. Left empty, startsWith still requires byte 0 to be untouched, so
    // an empty b claims the export never wrote to that buffer.
    Bytes b = {};
};

// Copies `bytes` to the start of a buffer, as a caller fills its input.
void fill(std::array<std::uint8_t, 300>& buffer, const Bytes& bytes) { std::copy(bytes.begin(), bytes.end(), buffer.begin()); }

// Reader settings, MIFARE and ISO 14443 exports. The first row spells its frame out as a check on
// request(): 02, address 00, LEN 02 (command plus one data byte), command 03, data 52, BCC 53 = 00
// ^ 02 ^ 03 ^ 52, end 03. In these rows the value 0x107 of API_SetDeviceAddress goes out as 07 and
// the buzzer value 0x1FF as FF, their low bytes.
std::vector<OpCase> readerAndMifareCases()
{
    // Copy rules these rows pin: GetVersionNum and ReadUserInfo copy the data, then the BCC and
    // 03, and ReadUserInfo stops at the four bytes received although the caller asked for ten.
    // MF_Restore and API_PCDWrite overwrite their input in place and leave later bytes alone. On a
    // failing status the reader's code goes where the data would have gone: in a for most rows
    // here, in b for API_PCDRead. The TypeA COS row returns LEN, 11 for ten data bytes, and buffer
    // a starts with that LEN, then status 00.
    return {
        {"MF_Request all cards", [](int h, Buffers& x) { return TAVI(MF_Request)(h, 0, 0, x.a.data()); },
         {0x02, 0x00, 0x02, 0x03, 0x52, 0x53, 0x03}, reply(0x00, {0x04, 0x00}), 0, {0x04, 0x00}},
        {"MF_Request idle cards", [](int h, Buffers& x) { return TAVI(MF_Request)(h, 0, 1, x.a.data()); },
         request(0x00, 0x03, {0x26}), reply(0x00, {0x02, 0x00}), 0, {0x02, 0x00}},
        {"MF_Request: failure gives 4 with the error code", [](int h, Buffers& x) { return TAVI(MF_Request)(h, 0, 0, x.a.data()); },
         request(0x00, 0x03, {0x52}), reply(0x01, {0x83}), 4, {0x83}},
        {"MF_Request: another status gives 4 and no copy", [](int h, Buffers& x) { return TAVI(MF_Request)(h, 0, 0, x.a.data()); },
         request(0x00, 0x03, {0x52}), reply(0x90), 4, {}},
        {"MF_Anticoll", [](int h, Buffers& x) { return TAVI(MF_Anticoll)(h, 0, x.a.data(), x.b.data()); },
         request(0x00, 0x04), reply(0x00, cat({{0x00}, kSerial})), 0, kSerial, {0x00}},
        {"MF_Anticoll: failure code in the serial number", [](int h, Buffers& x) { return TAVI(MF_Anticoll)(h, 0, x.a.data(), x.b.data()); },
         request(0x00, 0x04), reply(0x01, {0x83}), 1, {0x83}, {}},
        {"MF_Select", [](int h, Buffers& x) { fill(x.a, kSerial); return TAVI(MF_Select)(h, 0, x.a.data()); },
         request(0x00, 0x05, kSerial), reply(0x00, {0xAA, 0xBB, 0xCC, 0xDD}), 0, {0xAA, 0xBB, 0xCC, 0xDD}},
        {"MF_Halt to address 05", [](int h, Buffers&) { return TAVI(MF_Halt)(h, 5); },
         request(0x05, 0x06), reply(0x00, {}, 0x05), 0, {}},
        {"MF_Halt hands other statuses through", [](int h, Buffers&) { return TAVI(MF_Halt)(h, 0); },
         request(0x00, 0x06), reply(0xFF), 255, {}},
        {"API_SetDeviceAddress", [](int h, Buffers& x) { return TAVI(API_SetDeviceAddress)(h, 0, 0x107, x.a.data()); },
         request(0x00, 0x80, {0x07}), reply(0x00, {0x80}), 0, {0x80}},
        {"API_SetBandrate: failure code copied", [](int h, Buffers& x) { return TAVI(API_SetBandrate)(h, 0, 4, x.a.data()); },
         request(0x00, 0x81, {0x04}), reply(0x01, {0x81}), 1, {0x81}},
        {"API_SetSerNum", [](int h, Buffers& x) { fill(x.b, kUid); return TAVI(API_SetSerNum)(h, 0, x.b.data(), x.a.data()); },
         request(0x00, 0x82, kUid), reply(0x00, {0x80}), 0, {0x80}, kUid},
        {"API_GetSerNum", [](int h, Buffers& x) { return TAVI(API_GetSerNum)(h, 0, x.a.data()); },
         request(0x00, 0x83), reply(0x00, cat({{0x00}, kUid})), 0, cat({{0x00}, kUid})},
        {"API_ControlLED", [](int h, Buffers& x) { return TAVI(API_ControlLED)(h, 0, 10, 2, x.a.data()); },
         request(0x00, 0x88, {0x0A, 0x02}), reply(0x00, {0x80}), 0, {0x80}},
        {"API_ControlBuzzer", [](int h, Buffers& x) { return TAVI(API_ControlBuzzer)(h, 0, 0x1FF, 3, x.a.data()); },
         request(0x00, 0x89, {0xFF, 0x03}), reply(0x00, {0x80}), 0, {0x80}},
        {"GetVersionNum: version, BCC and end byte", [](int h, Buffers& x) { return TAVI(GetVersionNum)(h, 0, x.a.data()); },
         request(0x00, 0x86), reply(0x00, {0x56, 0x31, 0x2E, 0x30}), 0, {0x56, 0x31, 0x2E, 0x30, 0x05 ^ 0x56 ^ 0x31 ^ 0x2E ^ 0x30, 0x03}},
        {"RequestType_B", [](int h, Buffers& x) { return TAVI(RequestType_B)(h, 0, x.a.data()); },
         request(0x00, 0x09), reply(0x00, {0x50, 0x01, 0x02}), 0, {0x50, 0x01, 0x02}},
        {"RequestType_B: no data still gives one byte (the BCC)", [](int h, Buffers& x) { return TAVI(RequestType_B)(h, 0, x.a.data()); },
         request(0x00, 0x09), reply(0x00), 0, {0x01}},
        {"AntiType_B: failure code", [](int h, Buffers& x) { return TAVI(AntiType_B)(h, 0, x.a.data()); },
         request(0x00, 0x0A), reply(0x01, {0x83}), 1, {0x83}},
        {"SelectType_B", [](int h, Buffers& x) { fill(x.a, kSerial); return TAVI(SelectType_B)(h, 0, x.a.data()); },
         request(0x00, 0x0B, kSerial), reply(0x00), 0, kSerial},
        {"Request_AB", [](int h, Buffers& x) { return TAVI(Request_AB)(h, 0, x.a.data()); },
         request(0x00, 0x0C), reply(0x00, kSerial), 0, kSerial},
        {"MF_Restore: the reply overwrites the buffer", [](int h, Buffers& x) { fill(x.a, {1, 2, 3}); return TAVI(MF_Restore)(h, 0, 1, 3, x.a.data()); },
         request(0x00, 0x28, {0x01, 0x03, 1, 2, 3}), reply(0x00, {0x09, 0x08}), 0, {0x09, 0x08, 0x03}},
        {"MF_Restore with a count of 0", [](int h, Buffers& x) { return TAVI(MF_Restore)(h, 0, 1, 0, x.a.data()); },
         request(0x00, 0x28, {0x01, 0x00}), reply(0x01, {0x89}), 1, {0x89}},
        {"GET_SNR", [](int h, Buffers& x) { return TAVI(GET_SNR)(h, 0, 0x52, 1, x.a.data(), x.b.data()); },
         request(0x00, 0x25, {0x52, 0x01}), reply(0x00, cat({{0x00}, kSerial})), 0, {0x00}, kSerial},
        {"GET_SNR: failure code in the flag", [](int h, Buffers& x) { return TAVI(GET_SNR)(h, 0, 0x26, 0, x.a.data(), x.b.data()); },
         request(0x00, 0x25, {0x26, 0x00}), reply(0x01, {0x83}), 1, {0x83}, {}},
        {"WriteUserInfo", [](int h, Buffers& x) { fill(x.a, {7, 8, 9}); return TAVI(WriteUserInfo)(h, 0, 1, 3, x.a.data()); },
         request(0x00, 0x84, {0x01, 0x03, 7, 8, 9}), reply(0x00), 0, {7, 8, 9}},
        {"ReadUserInfo: the caller's count, within the bytes received", [](int h, Buffers& x) { return TAVI(ReadUserInfo)(h, 0, 1, 10, x.a.data()); },
         request(0x00, 0x85, {0x01, 0x0A}), reply(0x00, {1, 2, 3, 4}), 0, {1, 2, 3, 4, 0x05 ^ 1 ^ 2 ^ 3 ^ 4, 0x03}},
        {"API_PCDRead of 2 blocks", [](int h, Buffers& x) { fill(x.a, kKey); return TAVI(API_PCDRead)(h, 0, 1, 4, 2, x.a.data(), x.b.data()); },
         request(0x00, 0x20, cat({{0x01, 0x02, 0x04}, kKey})), reply(0x00, cat({kSerial, repeat(0x40, 32)})), 0,
         cat({kSerial, {0xA4, 0xA5}}), repeat(0x40, 32)},
        {"API_PCDRead: failure code in the data", [](int h, Buffers& x) { fill(x.a, kKey); return TAVI(API_PCDRead)(h, 0, 0, 4, 1, x.a.data(), x.b.data()); },
         request(0x00, 0x20, cat({{0x00, 0x01, 0x04}, kKey})), reply(0x01, {0x83}), 1, kKey, {0x83}},
        {"API_PCDWrite of 1 block", [](int h, Buffers& x) { fill(x.a, kKey); fill(x.b, repeat(0x60, 16)); return TAVI(API_PCDWrite)(h, 0, 2, 8, 1, x.a.data(), x.b.data()); },
         request(0x00, 0x21, cat({{0x02, 0x01, 0x08}, kKey, repeat(0x60, 16)})), reply(0x00, kSerial), 0,
         cat({kSerial, {0xA4, 0xA5}}), cat({{0x11}, repeat(0x61, 15)})},
        {"API_PCDInitVal", [](int h, Buffers& x) { fill(x.a, kKey); fill(x.b, {1, 0, 0, 0}); return TAVI(API_PCDInitVal)(h, 0, 0, 5, x.a.data(), x.b.data()); },
         request(0x00, 0x22, cat({{0x00, 0x05}, kKey, {1, 0, 0, 0}})), reply(0x00, kSerial), 0, cat({kSerial, {0xA4, 0xA5}}), {1, 0, 0, 0}},
        {"API_PCDDec", [](int h, Buffers& x) { fill(x.a, kKey); fill(x.b, {1, 2, 3, 4}); return TAVI(API_PCDDec)(h, 0, 0, 5, x.a.data(), x.b.data()); },
         request(0x00, 0x23, cat({{0x00, 0x05}, kKey, {1, 2, 3, 4}})), reply(0x00, cat({kSerial, {0, 0, 0, 5}})), 0,
         cat({kSerial, {0xA4, 0xA5}}), {0, 0, 0, 5}},
        {"API_PCDInc", [](int h, Buffers& x) { fill(x.a, kKey); fill(x.b, {1, 2, 3, 4}); return TAVI(API_PCDInc)(h, 0, 0, 6, x.a.data(), x.b.data()); },
         request(0x00, 0x24, cat({{0x00, 0x06}, kKey, {1, 2, 3, 4}})), reply(0x00, cat({kSerial, {0, 0, 1, 5}})), 0,
         cat({kSerial, {0xA4, 0xA5}}), {0, 0, 1, 5}},
        {"API_ISO14443TypeBTransCOSCmd: response and BCC", [](int h, Buffers& x) { fill(x.b, {0x00, 0x84}); return TAVI(API_ISO14443TypeBTransCOSCmd)(h, 0, x.b.data(), 2, x.a.data()); },
         request(0x00, 0x0D, {0x02, 0x00, 0x84}), reply(0x00, {0x90, 0x00}), 0, {0x90, 0x00, 0x03 ^ 0x90}, {0x00, 0x84}},
        {"API_ISO14443TypeATransCOSCmd: LEN is the result", [](int h, Buffers& x) { fill(x.b, {0x00, 0x84, 0x00, 0x00, 0x08}); return TAVI(API_ISO14443TypeATransCOSCmd)(h, 0, x.b.data(), 5, x.a.data()); },
         request(0x00, 0x0D, {0x05, 0x00, 0x84, 0x00, 0x00, 0x08}), reply(0x00, repeat(0x30, 10)), 11, {0x0B, 0x00, 0x30, 0x31, 0x32}, {0x00, 0x84, 0x00, 0x00, 0x08}},
    };
}

// ISO 15693 and Ultralight exports. Flags 22 put the UID in the frame after the fixed bytes and
// flags 02 leave it out, yet ISO15693_Lock sends it with flags 02. ResetToReady, LockAFI,
// LockDSFID, WriteAFI and WriteDSFID send flags 22 whatever the caller passes, while
// ISO15693Select keeps the caller's 02. WriteAFI's value 0x103 goes out as 03.
std::vector<OpCase> iso15693AndUltralightCases()
{
    // ISO15693_GetSysInfo and ISO15693_GetMulSecurity copy the data with the BCC and 03;
    // from(reply, 4) is the reply after 02, address, LEN and status. GetMulSecurity returns 5 and
    // copies nothing when the reply's count byte, 03, differs from the 4 blocks asked.
    // WriteDSFID's frame is built by hand: LEN 0B counts command 19, flags, DSFID and eight UID
    // bytes. UL_HLRead splits its reply: 16 data bytes into b, the seven-byte serial after them
    // into a, and a failure code into b.
    return {
        {"API_ISO15693Read addressed", [](int h, Buffers& x) { fill(x.b, kUid); return TAVI(API_ISO15693Read)(h, 0, 0x22, 0, 1, x.b.data(), x.a.data()); },
         request(0x00, 0x11, cat({{0x22, 0x00, 0x01}, kUid})), reply(0x00, {0x00, 1, 2, 3, 4}), 0, {0x00, 1, 2, 3, 4}, kUid},
        {"API_ISO15693Read without UID", [](int h, Buffers& x) { fill(x.b, kUid); return TAVI(API_ISO15693Read)(h, 0, 0x02, 3, 2, x.b.data(), x.a.data()); },
         request(0x00, 0x11, {0x02, 0x03, 0x02}), reply(0x01, {0x93}), 1, {0x93}, kUid},
        {"API_ISO15693Write of 2 blocks", [](int h, Buffers& x) { fill(x.a, repeat(0x10, 8)); return TAVI(API_ISO15693Write)(h, 0, 0x02, 5, 2, kUid.data(), x.a.data()); },
         request(0x00, 0x12, cat({{0x02, 0x05, 0x02}, repeat(0x10, 8)})), reply(0x00), 0, repeat(0x10, 8)},
        {"API_ISO15693Write: failure code in data byte 0", [](int h, Buffers& x) { fill(x.a, repeat(0x10, 4)); return TAVI(API_ISO15693Write)(h, 0, 0x22, 5, 1, kUid.data(), x.a.data()); },
         request(0x00, 0x12, cat({{0x22, 0x05, 0x01}, kUid, repeat(0x10, 4)})), reply(0x01, {0x96}), 1, {0x96, 0x11, 0x12, 0x13}},
        {"API_ISO15693Lock", [](int h, Buffers& x) { return TAVI(API_ISO15693Lock)(h, 0, 0x22, 5, kUid.data(), x.a.data()); },
         request(0x00, 0x13, cat({{0x22, 0x05}, kUid})), reply(0x00, {0x00}), 0, {0x00}},
        {"API_ISO15693TransCOSCmd", [](int h, Buffers& x) { fill(x.b, {0x02, 0x20, 0x05}); return TAVI(API_ISO15693TransCOSCmd)(h, 0, x.b.data(), 3, x.a.data()); },
         request(0x00, 0x1D, {0x03, 0x02, 0x20, 0x05}), reply(0x00, {0x00, 1, 2, 3, 4}), 0, {0x00, 1, 2, 3, 4}, {0x02, 0x20, 0x05}},
        {"ISO15693_Lock always sends the UID", [](int h, Buffers&) { return TAVI(ISO15693_Lock)(h, 0, 0x02, 0, kUid.data()); },
         request(0x00, 0x13, cat({{0x02, 0x00}, kUid})), reply(0x00, {0x00}), 0, {}},
        {"ISO15693_GetSysInfo: 15 bytes, BCC and end", [](int h, Buffers& x) { return TAVI(ISO15693_GetSysInfo)(h, 0, 0x02, kUid.data(), x.a.data()); },
         request(0x00, 0x1B, {0x02}), reply(0x00, repeat(0x20, 15)), 0,
         from(reply(0x00, repeat(0x20, 15)), 4)},
        {"ISO15693_GetSysInfo: failure gives 5 with the code", [](int h, Buffers& x) { return TAVI(ISO15693_GetSysInfo)(h, 0, 0x22, kUid.data(), x.a.data()); },
         request(0x00, 0x1B, cat({{0x22}, kUid})), reply(0x01, {0x93}), 5, {0x93}},
        {"ISO15693_GetMulSecurity", [](int h, Buffers& x) { return TAVI(ISO15693_GetMulSecurity)(h, 0, 0x02, 0, 4, kUid.data(), x.a.data()); },
         request(0x00, 0x1C, {0x02, 0x00, 0x04}), reply(0x00, {0x04, 0, 1, 0, 1}), 0, {0x04, 0, 1, 0, 1, 0x06 ^ 0x04 ^ 1 ^ 1, 0x03}},
        {"ISO15693_GetMulSecurity: other count gives 5", [](int h, Buffers& x) { return TAVI(ISO15693_GetMulSecurity)(h, 0, 0x02, 0, 4, kUid.data(), x.a.data()); },
         request(0x00, 0x1C, {0x02, 0x00, 0x04}), reply(0x00, {0x03, 0, 1, 0}), 5, {}},
        {"ISO15693_Inventory of two tags", [](int h, Buffers& x) { return TAVI(ISO15693_Inventory)(h, 0, x.a.data(), x.b.data()); },
         request(0x00, 0x10, {0x06, 0x00, 0x00}), reply(0x00, cat({{0x02}, repeat(0x70, 20)})), 0, {0x02}, repeat(0x70, 20)},
        {"ISO15693_Inventory: the count whatever the status", [](int h, Buffers& x) { return TAVI(ISO15693_Inventory)(h, 0, x.a.data(), x.b.data()); },
         request(0x00, 0x10, {0x06, 0x00, 0x00}), reply(0x01, {0x83}), 1, {0x83}, {}},
        {"ISO15693StayQuiet", [](int h, Buffers& x) { return TAVI(ISO15693StayQuiet)(h, 0, 0x22, kUid.data(), x.a.data()); },
         request(0x00, 0x14, cat({{0x22}, kUid})), reply(0x00, {0x00}), 0, {0x00}},
        {"ISO15693Select keeps the caller's flags", [](int h, Buffers& x) { return TAVI(ISO15693Select)(h, 0, 0x02, kUid.data(), x.a.data()); },
         request(0x00, 0x15, cat({{0x02}, kUid})), reply(0x01, {0x92}), 1, {0x92}},
        {"ResetToReady sends 22 whatever the flags", [](int h, Buffers& x) { return TAVI(ResetToReady)(h, 0, 0x02, kUid.data(), x.a.data()); },
         request(0x00, 0x16, cat({{0x22}, kUid})), reply(0x00, {0x00}), 0, {0x00}},
        {"LockAFI", [](int h, Buffers& x) { return TAVI(LockAFI)(h, 0, 0x42, kUid.data(), x.a.data()); },
         request(0x00, 0x18, cat({{0x22}, kUid})), reply(0x00, {0x00}), 0, {0x00}},
        {"LockDSFID", [](int h, Buffers& x) { return TAVI(LockDSFID)(h, 0, 0x02, kUid.data(), x.a.data()); },
         request(0x00, 0x1A, cat({{0x22}, kUid})), reply(0x00, {0x00}), 0, {0x00}},
        {"WriteAFI", [](int h, Buffers& x) { return TAVI(WriteAFI)(h, 0, 0x02, 0x103, kUid.data(), x.a.data()); },
         request(0x00, 0x17, cat({{0x22, 0x03}, kUid})), reply(0x00, {0x00}), 0, {0x00}},
        {"WriteDSFID", [](int h, Buffers& x) { return TAVI(WriteDSFID)(h, 0, 0x02, 0x05, kUid.data(), x.a.data()); },
         cat({{0x02, 0x00, 0x0B, 0x19, 0x22, 0x05}, kUid, {reader::xorOf(cat({{0x00, 0x0B, 0x19, 0x22, 0x05}, kUid})), 0x03}}),
         reply(0x00, {0x00}), 0, {0x00}},
        {"UL_HLRead of page 16", [](int h, Buffers& x) { return TAVI(UL_HLRead)(h, 0, 1, 16, x.a.data(), x.b.data()); },
         request(0x00, 0xE0, {0x01, 0x10}), reply(0x00, cat({repeat(0x50, 16), kSerial7})), 0, kSerial7, repeat(0x50, 16)},
        {"UL_HLRead: failure code in the data", [](int h, Buffers& x) { return TAVI(UL_HLRead)(h, 0, 0, 4, x.a.data(), x.b.data()); },
         request(0x00, 0xE0, {0x00, 0x04}), reply(0x01, {0x83}), 1, {}, {0x83}},
        {"UL_HLWrite", [](int h, Buffers& x) { fill(x.b, {1, 2, 3, 4}); return TAVI(UL_HLWrite)(h, 0, 1, 4, x.a.data(), x.b.data()); },
         request(0x00, 0xE1, {0x01, 0x01, 0x04, 1, 2, 3, 4}), reply(0x00, kSerial7), 0, kSerial7, {1, 2, 3, 4}},
        {"UL_HLWrite: failure code in the serial number", [](int h, Buffers& x) { fill(x.b, {1, 2, 3, 4}); return TAVI(UL_HLWrite)(h, 0, 1, 4, x.a.data(), x.b.data()); },
         request(0x00, 0xE1, {0x01, 0x01, 0x04, 1, 2, 3, 4}), reply(0x01, {0x96}), 1, {0x96}, {1, 2, 3, 4}},
        {"UL_Request", [](int h, Buffers& x) { return TAVI(UL_Request)(h, 0, 1, x.a.data()); },
         request(0x00, 0xE3, {0x01}), reply(0x00, kSerial7), 0, kSerial7},
    };
}

// Exports of the API_QZ family, which take no handle and talk on the one made current before each
// row, then QXL_Read, QXL_Write and ISO15693_Write. QXL_Read's lambda returns result * 1000 +
// count, so the expected 32 means result 0 and 32 data bytes; a nonzero result would show in the
// thousands. QXL_GetSnr sends 26 00 though the caller passes no such bytes.
std::vector<OpCase> keyFileAndLoggedCases()
{
    // Sixteen bytes C0 to CF. The rows that use it capture it by copy, because the lambdas run
    // after this function has returned and its locals are gone.
    const Bytes key16 = repeat(0xC0, 16);
    // The four reply bytes 09 08 07 06 land at the start of the input buffer, so API_QZWriteRecord
    // leaves 34 35 of its six record bytes and API_QZModifyKey leaves C4 to CF. API_QZReadRecord
    // drops the two leading reply bytes, 02 04, and copies the four record bytes even with status
    // 01; API_QZReset copies nothing after a failure.
    return {
        {"API_QZLoadKey", [=](int, Buffers& x) { fill(x.a, key16); return TAVI(API_QZLoadKey)(0, x.a.data()); },
         request(0x00, 0x40, key16), reply(0x00), 0, key16},
        {"API_QZReset", [](int, Buffers& x) { return TAVI(API_QZReset)(0, x.a.data()); },
         request(0x00, 0x41), reply(0x00, {1, 2, 3, 4, 5}), 0, {1, 2, 3, 4, 5}},
        {"API_QZReset: nothing copied after failure", [](int, Buffers& x) { return TAVI(API_QZReset)(0, x.a.data()); },
         request(0x00, 0x41), reply(0x01, {0x83}), 1, {}},
        {"API_QZKeyVerify", [](int, Buffers& x) { return TAVI(API_QZKeyVerify)(0, x.a.data()); },
         request(0x00, 0x42), reply(0x00, {1, 2, 3, 4}), 0, {1, 2, 3, 4}},
        {"API_QZCreateFile", [](int, Buffers& x) { fill(x.a, {0x3F, 0x01}); return TAVI(API_QZCreateFile)(0, x.a.data(), 0x10, 0x20); },
         request(0x00, 0x43, {0x3F, 0x01, 0x10, 0x20}), reply(0x00, {9, 8, 7, 6}), 0, {9, 8, 7, 6}},
        {"API_QZSelectFile", [](int, Buffers& x) { fill(x.a, {0x3F, 0x01}); return TAVI(API_QZSelectFile)(0, x.a.data()); },
         request(0x00, 0x44, {0x3F, 0x01}), reply(0x00, {9, 8, 7, 6}), 0, {9, 8, 7, 6}},
        {"API_QZWriteRecord", [](int, Buffers& x) { fill(x.a, repeat(0x30, 6)); return TAVI(API_QZWriteRecord)(0, 2, 6, x.a.data()); },
         request(0x00, 0x45, cat({{0x02, 0x06}, repeat(0x30, 6)})), reply(0x00, {9, 8, 7, 6}), 0, {9, 8, 7, 6, 0x34, 0x35}},
        {"API_QZReadRecord: record bytes whatever the status", [](int, Buffers& x) { return TAVI(API_QZReadRecord)(0, 2, 4, x.a.data()); },
         request(0x00, 0x46, {0x02, 0x04}), reply(0x01, {0x02, 0x04, 0xD0, 0xD1, 0xD2, 0xD3}), 1, {0xD0, 0xD1, 0xD2, 0xD3}},
        {"API_QZModifyKey", [=](int, Buffers& x) { fill(x.a, key16); return TAVI(API_QZModifyKey)(0, x.a.data()); },
         request(0x00, 0x47, key16), reply(0x00, {9, 8, 7, 6}), 0, cat({{9, 8, 7, 6}, repeat(0xC4, 12)})},
        {"QXL_Read of 2 blocks", [](int h, Buffers& x) { return TAVI(QXL_Read)(h, 0, 0, 4, 2, kKey.data(), x.a.data(), &x.n, x.b.data()) * 1000 + x.n; },
         request(0x00, 0x20, cat({{0x00, 0x02, 0x04}, kKey})), reply(0x00, cat({kSerial, repeat(0x40, 32)})), 32, kSerial, repeat(0x40, 32)},
        {"QXL_Write: failure code in the card number", [](int h, Buffers& x) { fill(x.b, repeat(0x60, 16)); return TAVI(QXL_Write)(h, 0, 0, 8, 1, kKey.data(), x.a.data(), x.b.data()); },
         request(0x00, 0x21, cat({{0x00, 0x01, 0x08}, kKey, repeat(0x60, 16)})), reply(0x01, {0x83}), 1, {0x83}, repeat(0x60, 16)},
        {"ISO15693_Write (logged) always sends the UID", [](int h, Buffers& x) { fill(x.b, repeat(0x60, 16)); return TAVI(ISO15693_Write)(h, 0, 0x02, 1, 1, kUid.data(), x.a.data(), x.b.data()); },
         request(0x00, 0x12, cat({{0x02, 0x01, 0x01}, kUid, repeat(0x60, 16)})), reply(0x00, kSerial), 0, kSerial, repeat(0x60, 16)},
        {"QXL_GetSnr", [](int h, Buffers& x) { return TAVI(QXL_GetSnr)(h, 0, x.a.data()); },
         request(0x00, 0x25, {0x26, 0x00}), reply(0x00, cat({{0x00}, kSerial})), 0, cat({{0x00}, kSerial})},
    };
}

// Fixture that plays the tables against the pty reader opened by SerialReader.
class Operations : public SerialReader {
protected:
    // Runs rows in order on the one open handle. An ASSERT failure returns from here and skips the
    // rest of the table.
    void runCases(const std::vector<OpCase>& cases)
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // Forgets the frames of earlier rows, so the size check below counts only this row's
            // traffic.
            reader.clearRequests();
            // The next request gets exactly these bytes back instead of the virtual reader's own
            // answer.
            reader.scriptReply(c.reply);
            // A call that passes the handle makes it current for the API_QZ family too.
            Buffers x;
            // 0x1000 + 1 = 4097 is refused with 10. The call must put nothing on the line, or the
            // single-frame check below fails for every row.
            ASSERT_EQ(TAVI(MF_Halt)(handle, 0x1000 + 1), 10);  // refused, but the handle is current
            // Each row gets its own Buffers, so a byte written by one row cannot satisfy or spoil
            // the next row's checks.
            int result = c.call(handle, x);
            // EXPECT, not ASSERT, so the frame and buffer checks still run when only the return
            // value is off.
            EXPECT_EQ(result, c.result);
            // ASSERT, so lastSent is compared only when exactly one frame went out; a retry or a
            // second frame stops the table here.
            ASSERT_EQ(sent().size(), 1u);
            EXPECT_EQ(lastSent(), c.request);
            // startsWith also requires the byte just past the prefix to be untouched, which
            // catches a copy that runs one byte long.
            EXPECT_TRUE(startsWith(x.a, c.a));
            EXPECT_TRUE(startsWith(x.b, c.b));
        }
    }
};

}  // namespace

// Each table is its own test, so a fatal failure in one table does not hide the others.
TEST_F(Operations, ReaderMifareAndIso14443) { runCases(readerAndMifareCases()); }
TEST_F(Operations, Iso15693AndUltralight) { runCases(iso15693AndUltralightCases()); }
TEST_F(Operations, KeyFileAndLoggedBlockOperations) { runCases(keyFileAndLoggedCases()); }

// The same operations against the virtual reader's own answers, not scripted bytes.
TEST_F(Operations, TalksToTheVirtualReader)
{
    // Nine bytes: the flag byte 00, then the reader's serial number, eight bytes in the table's
    // API_GetSerNum row.
    unsigned char out[9] = {};
    // Nothing is scripted, so the virtual reader answers from its own state.
    ASSERT_EQ(TAVI(API_GetSerNum)(handle, 0, out), 0);
    auto serial = reader.serialNumber();
    EXPECT_EQ(out[0], 0x00);
    EXPECT_TRUE(std::equal(serial.begin(), serial.end(), out + 1));

    // Write a block of the default card with its transport key, then read it back.
    unsigned char key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const Bytes block = repeat(0x21, 16);
    Bytes written = block;  // byte 0 comes back overwritten
    // Arguments are mode 01, block 4 and count 1. The frame puts count before block, as in the
    // table's API_PCDWrite row.
    ASSERT_EQ(TAVI(API_PCDWrite)(handle, 0, 0x01, 4, 1, key, written.data()), 0);
    // A separate key buffer, because a successful read writes the card serial over its start,
    // which is checked below.
    unsigned char readKey[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    unsigned char data[16] = {};
    ASSERT_EQ(TAVI(API_PCDRead)(handle, 0, 0x01, 4, 1, readKey, data), 0);
    // Compared with block, not with written, whose byte 0 the write call changed.
    EXPECT_EQ(Bytes(data, data + 16), block);
    Bytes uid = reader.card(0)->uid();
    // Only the UID's length is compared; the remaining key bytes are not checked.
    EXPECT_TRUE(std::equal(uid.begin(), uid.end(), readKey)) << "card serial number in the key buffer";

    // A wrong key fails on the card: status 01 with the reader's error code.
    unsigned char wrongKey[6] = {1, 2, 3, 4, 5, 6};
    unsigned char failed[16] = {};
    // The return value 1 is the reply status passed through.
    EXPECT_EQ(TAVI(API_PCDRead)(handle, 0, 0x01, 4, 1, wrongKey, failed), 1);
    // The reader's code lands in the data buffer, as in the table's failing API_PCDRead row.
    EXPECT_EQ(failed[0], 0x8C);
}
