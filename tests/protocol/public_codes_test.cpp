// The named codes of the public headers are the numbers the libraries use. One header per
// file: the two tavi builds declare the same names differently.
#include "reader_codes.h"
#include "tavi.h"

#include "operations/common/results.h"
#include "protocol/codes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace reader;

// These checks run at compile time, so a public name that drifts from the library's number stops
// this file from compiling instead of failing a test.
static_assert(READER_STATUS_SUCCESS == code(ReaderStatus::Success));
static_assert(READER_STATUS_FAILURE == code(ReaderStatus::Failure));

// Every reader error code with a meaning has its name, and no name stands for another one.
struct NamedError {
    // name is the public header's constant, and code is the library enum it must equal.
    int name;
    ReaderErrorCode code;
};
// One entry per named reader error; the test below compares each pair and counts the distinct
// names.
constexpr NamedError kNamedErrors[] = {
    {READER_ERROR_PARAMETERS_SET, ReaderErrorCode::ParametersSet},
    {READER_ERROR_SET_FAILED, ReaderErrorCode::SetParametersFailed},
    {READER_ERROR_TIMEOUT, ReaderErrorCode::Timeout},
    {READER_ERROR_NO_CARD, ReaderErrorCode::NoCard},
    {READER_ERROR_CARD_DATA, ReaderErrorCode::CardDataWrong},
    {READER_ERROR_INPUT, ReaderErrorCode::WrongInputOrFormat},
    {READER_ERROR_UNKNOWN, ReaderErrorCode::UnknownError},
    {READER_ERROR_COMMAND_PARAMETER, ReaderErrorCode::CommandParameterWrong},
    {READER_ERROR_BLOCK_INIT, ReaderErrorCode::BlockInitError},
    {READER_ERROR_ANTICOLLISION, ReaderErrorCode::AnticollisionSerialWrong},
    {READER_ERROR_AUTHENTICATION, ReaderErrorCode::AuthenticationFailed},
    {READER_ERROR_UNDEFINED_COMMAND, ReaderErrorCode::UndefinedCommand},
    {READER_ERROR_CARD_UNSUPPORTED, ReaderErrorCode::CardUnsupported},
    {READER_ERROR_COMMAND_FORMAT, ReaderErrorCode::CommandFormatWrong},
    {READER_ERROR_FLAGS_UNSUPPORTED, ReaderErrorCode::FlagsOptionUnsupported},
    {READER_ERROR_NO_SUCH_BLOCK, ReaderErrorCode::BlockMissing},
    {READER_ERROR_LOCKED, ReaderErrorCode::ObjectLocked},
    {READER_ERROR_LOCK_FAILED, ReaderErrorCode::LockFailed},
    {READER_ERROR_WRITE_FAILED, ReaderErrorCode::WriteFailed},
};

// The public MIFARE names are bits to be ORed: ALL_CARDS with KEY_B must give make(true, true),
// which is 03, and IDLE_CARDS with KEY_A must give make(false, false), which is 00, so both of
// those two are zero.
static_assert((READER_MIFARE_ALL_CARDS | READER_MIFARE_KEY_B) == mifare_mode::make(true, true));
static_assert((READER_MIFARE_IDLE_CARDS | READER_MIFARE_KEY_A) == mifare_mode::make(false, false));
static_assert(READER_REQUEST_IDLE == static_cast<int>(RequestCode::Idle));
static_assert(READER_REQUEST_ALL == static_cast<int>(RequestCode::All));
static_assert(READER_LEAVE_ACTIVE == static_cast<int>(Halt::LeaveActive));
static_assert(READER_HALT_AFTER_READ == static_cast<int>(Halt::HaltAfterRead));
static_assert(READER_ULTRALIGHT_IDLE == static_cast<int>(UltralightMode::Idle));
static_assert(READER_ULTRALIGHT_ALL == static_cast<int>(UltralightMode::All));
static_assert(READER_ISO15693_PLAIN == iso15693_flags::Plain);
static_assert(READER_ISO15693_ADDRESSED == iso15693_flags::Addressed);
static_assert(READER_ISO15693_OPTION == iso15693_flags::Option42);
static_assert(READER_ISO15693_SELECTED_OPTION == iso15693_flags::Option52);

// The TAVI_ names are checked against api_status, the same codes the serial exports return.
static_assert(TAVI_OK == api_status::Ok);
static_assert(TAVI_ARGUMENT_REFUSED == api_status::ArgumentRefused);
static_assert(TAVI_REPLY_MISMATCH == api_status::ReplyMismatch);
static_assert(TAVI_NO_PORT == api_status::NoPort);
static_assert(TAVI_NO_REPLY == api_status::NoReply);
static_assert(TAVI_ADDRESS_MISMATCH == api_status::AddressMismatch);
static_assert(TAVI_CHECK_FAILED == api_status::CheckFailed);
static_assert(TAVI_OUT_OF_RANGE == api_status::OutOfRange);

TEST(PublicCodes, EveryDefinedReaderErrorHasOneName)
{
    std::set<int> named;
    for (const NamedError& e : kNamedErrors) {
        EXPECT_EQ(e.name, code(e.code)) << std::hex << e.name;
        named.insert(e.name);
    }
    // kNamedErrors has 19 entries, so a set of 19 shows that no two names share a number.
    EXPECT_EQ(named.size(), 19u);
    // 86, 88, 8D and 8E lie in the range but carry no meaning, and no name.
    for (int silent : {0x86, 0x88, 0x8D, 0x8E}) EXPECT_EQ(named.count(silent), 0u) << std::hex << silent;
}

TEST(PublicCodes, BaudRateCodes)
{
    const std::pair<int, unsigned> codes[] = {{READER_BAUD_9600, 9600},   {READER_BAUD_19200, 19200},
                                              {READER_BAUD_38400, 38400}, {READER_BAUD_57600, 57600},
                                              {READER_BAUD_115200, 115200}};
    // baudForCode takes a byte, so each int constant is narrowed first; the five codes must yield
    // the five rates.
    for (auto [code, baud] : codes) EXPECT_EQ(baudForCode(static_cast<std::uint8_t>(code)), baud);
}

}  // namespace
