// What a reply to a trailer Read or Write means to the key-change utility: its outcome, and
// the trailer fields a Read's reply carries.
#pragma once

#include "tools/common/reader_exchange.h"

#include <QString>

namespace keytool {

// What an exchange came to, decided after the wait.
enum class Outcome { NoReply, KeyError, Success, CheckError };

// No reply; status 01 (the key did not open the sector); status 00; anything else, or a reply
// whose start, end or BCC is wrong.
Outcome classifyReply(const tools::Reply& reply);

// The sector trailer as a Read's reply carries it after the card's serial number (reply bytes
// 8-13, 14-17, 18-23), as uppercase hex; a shorter reply gives shorter or empty fields.
struct TrailerFields {
    QString keyA;
    QString accessBytes;
    QString keyB;
};
TrailerFields trailerFields(const tools::Reply& reply);

// The ReaderErrorCode after status 01 (reply byte 4) as two hex digits; empty when the reply
// has none.
QString errorCodeText(const tools::Reply& reply);

}  // namespace keytool
