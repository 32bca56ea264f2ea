/*
 * Turns the three typed trailer fields into the 16 trailer bytes and checks them. Each field's
 * hexadecimal digits must give exactly its byte count, and then each control nibble must be the
 * complement of its paired inverted nibble.
 */
#include "tools/keytool/sector_trailer.h"

#include "protocol/hex_text.h"

#include <algorithm>

namespace tools {

bool accessBitsConsistent(std::span<const std::uint8_t, 3> b)
{
    // For example FF 07 80 gives c1 0, c2 0, c3 8 against inverted nibbles F, F, 7, which is
    // consistent.
    const unsigned c1 = b[1] >> 4, c2 = b[2] & 0x0Fu, c3 = b[2] >> 4;
    const unsigned notC1 = b[0] & 0x0Fu, notC2 = b[0] >> 4, notC3 = b[1] & 0x0Fu;
    return (c1 ^ notC1) == 0x0F && (c2 ^ notC2) == 0x0F && (c3 ^ notC3) == 0x0F;
}

bool holdsExactly(std::string_view text, std::size_t size)
{
    return reader::keepHexDigits(text).size() == 2 * size;
}

TrailerCheck checkTrailer(std::string_view keyA, std::string_view accessBytes, std::string_view keyB)
{
    TrailerCheck check;
    if (!holdsExactly(keyA, kKeySize) || !holdsExactly(accessBytes, kAccessBytesSize) ||
        !holdsExactly(keyB, kKeySize)) {
        check.fault = TrailerFault::WrongLength;
        return check;
    }
    auto out = std::span(check.bytes);
    reader::hexPairsToBytes(keyA, out.first(kKeySize));
    reader::hexPairsToBytes(accessBytes, out.subspan(kKeySize, kAccessBytesSize));
    reader::hexPairsToBytes(keyB, out.last(kKeySize));
    if (!accessBitsConsistent(out.subspan<kKeySize, 3>())) check.fault = TrailerFault::AccessBitsInverted;
    return check;
}

}  // namespace tools
