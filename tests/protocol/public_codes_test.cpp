// The named codes of the public headers are the numbers the libraries use. One header per
// file: the two tavi builds declare the same names differently.
#include "reader_codes.h"
#include "tavi.h"

#include "protocol/codes.h"

#include <gtest/gtest.h>

namespace {

using namespace reader;

static_assert(READER_STATUS_SUCCESS == code(ReaderStatus::Success));
static_assert(READER_STATUS_FAILURE == code(ReaderStatus::Failure));

// Every defined reader error code has its name, and no name stands for an undefined one.
constexpr int kNamedErrors[] = {
    READER_ERROR_PARAMETERS_SET, READER_ERROR_SET_FAILED, READER_ERROR_TIMEOUT, READER_ERROR_NO_CARD,
    READER_ERROR_CARD_DATA, READER_ERROR_INPUT, READER_ERROR_UNKNOWN, READER_ERROR_COMMAND_PARAMETER,
    READER_ERROR_BLOCK_INIT, READER_ERROR_ANTICOLLISION, READER_ERROR_AUTHENTICATION,
    READER_ERROR_UNDEFINED_COMMAND, READER_ERROR_CARD_UNSUPPORTED, READER_ERROR_COMMAND_FORMAT,
    READER_ERROR_FLAGS_UNSUPPORTED, READER_ERROR_NO_SUCH_BLOCK, READER_ERROR_LOCKED,
    READER_ERROR_LOCK_FAILED, READER_ERROR_WRITE_FAILED};
static_assert(READER_ERROR_NO_CARD == code(ReaderErrorCode::NoCard));
static_assert(READER_ERROR_AUTHENTICATION == code(ReaderErrorCode::AuthenticationFailed));
static_assert(READER_ERROR_WRITE_FAILED == code(ReaderErrorCode::WriteFailed));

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
    int named = 0;
    for (int value = 0; value < 256; ++value) {
        bool isNamed = false;
        for (int e : kNamedErrors) isNamed = isNamed || e == value;
        EXPECT_EQ(isNamed, isDefinedErrorCode(static_cast<std::uint8_t>(value))) << std::hex << value;
        named += isNamed;
    }
    EXPECT_EQ(named, 19);
}

TEST(PublicCodes, BaudRateCodes)
{
    const std::pair<int, unsigned> codes[] = {{READER_BAUD_9600, 9600},   {READER_BAUD_19200, 19200},
                                              {READER_BAUD_38400, 38400}, {READER_BAUD_57600, 57600},
                                              {READER_BAUD_115200, 115200}};
    for (auto [code, baud] : codes) EXPECT_EQ(baudForCode(static_cast<std::uint8_t>(code)), baud);
}

}  // namespace
