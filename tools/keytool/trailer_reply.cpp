/*
 * Turns a reader's reply to a trailer Read or Write into meaning: classifyReply sorts it into one
 * of four outcomes by a fixed order of checks, and the field readers cut hex text from fixed byte
 * ranges, each ByteField giving inclusive first and last indices.
 */
#include "tools/keytool/trailer_reply.h"

#include "protocol/codes.h"

namespace keytool {

namespace {

struct ByteField {
    std::size_t first;
    std::size_t last;
};
constexpr ByteField kErrorCode{4, 4};
constexpr ByteField kKeyA{8, 13};
constexpr ByteField kAccessBytes{14, 17};
constexpr ByteField kKeyB{18, 23};

QString hexOf(const tools::Reply& reply, ByteField field)
{
    return QString::fromStdString(reply.dataHex(field.first, field.last));
}

}  // namespace

Outcome classifyReply(const tools::Reply& reply)
{
    if (reply.empty()) return Outcome::NoReply;
    // Integrity is checked before status, so a damaged reply that holds status 00 is still a
    // CheckError, never a Success.
    if (!reply.intact()) return Outcome::CheckError;
    const std::optional<std::uint8_t> status = reply.status();
    if (status == reader::code(reader::ReaderStatus::Success)) return Outcome::Success;
    if (status == reader::code(reader::ReaderStatus::Failure)) return Outcome::KeyError;
    return Outcome::CheckError;
}

TrailerFields trailerFields(const tools::Reply& reply)
{
    return {hexOf(reply, kKeyA), hexOf(reply, kAccessBytes), hexOf(reply, kKeyB)};
}

QString errorCodeText(const tools::Reply& reply) { return hexOf(reply, kErrorCode); }

}  // namespace keytool
