// Whatever arrives, the reader answers nothing or one well-formed frame, and never reads or
// writes outside its memory (the asan preset makes that a failure). Randomized, seeded, quick.
#include "sim_test_support.h"

#include "sim/classic_card.h"
#include "sim/field_description.h"

#include "protocol/frame.h"

#include <gtest/gtest.h>

#include <random>

using namespace simtest;

namespace {

// Each test gets a fresh fixture, so every run starts from the same seed and the same field and
// repeats exactly.
class Fuzz : public ::testing::Test {
protected:
    Fuzz() { freshField(); }

    void freshField()
    {
        // Six cards: one each of classic1k, classic4k, ultralight and typeb, and two iso15693 tags
        // with different UIDs.
        auto cards = sim::parseField("classic1k A1B2C3D4; classic4k 01020304; ultralight 04112233445566;"
                                     "iso15693 0102030405060708; iso15693 1112131415161718; typeb");
        reader.clearField();
        for (auto& card : *cards) reader.addCard(std::move(card));
    }

    std::uint8_t byte() { return static_cast<std::uint8_t>(random()); }
    // Modulo of the generator's output. n must not be zero.
    std::size_t below(std::size_t n) { return random() % n; }
    bool oneIn(std::size_t n) { return below(n) == 0; }

    // The reply to one request must be silence or a whole frame of the request's carrier.
    void exchangeAndCheck(const Bytes& request)
    {
        // Only the bytes are checked; delay and pieces are ignored here.
        Bytes reply = reader.exchange(request).bytes;
        if (reply.empty()) return;
        // Six is the smallest frame: start, address, LEN, status, BCC and end.
        ASSERT_GE(reply.size(), 6u) << hexOf(request);
        // LEN counts status plus data, so a whole frame is LEN + 5 bytes. For example, LEN 0A
        // gives the 15-byte GetSerNum reply.
        EXPECT_EQ(reply.size(), reply[2] + 5u) << hexOf(request);
        // at(0) is reached only for non-empty requests, because both callers send only non-empty
        // ones here.
        const bool usb = request.at(0) == 0xAA;
        EXPECT_EQ(reply.front(), usb ? 0xAA : 0x02) << hexOf(request);
        EXPECT_EQ(reply.back(), usb ? 0xBB : 0x03) << hexOf(request);
        // XOR over address through BCC is zero exactly when BCC is the XOR of address, LEN, status
        // and data.
        EXPECT_EQ(reader::xorOf(std::span(reply).subspan(1, reply.size() - 2)), 0) << hexOf(request);
        // A failure reply carries exactly one error byte: LEN 02, so 7 bytes in all.
        EXPECT_TRUE(reply[3] == 0x00 || (reply[3] == 0x01 && reply.size() == 7u)) << hexOf(request);
    }

    std::mt19937 random{20261214};
    sim::VirtualReader reader;
};

TEST_F(Fuzz, RandomBytesOfAnyLength)
{
    // 20000 requests of 0 to 269 bytes each.
    for (int i = 0; i < 20000; ++i) {
        Bytes request(below(270));
        for (auto& b : request) b = byte();
        // Most get a plausible frame around them, so that the commands themselves are reached.
        if (request.size() >= 6 && !oneIn(4)) {
            const bool usb = oneIn(2);
            request[0] = usb ? 0xAA : 0x02;
            request[1] = 0x00;
            // size - 5 makes LEN match the bytes; one time in eight it is a random byte instead.
            request[2] = static_cast<std::uint8_t>(oneIn(8) ? byte() : request.size() - 5);
            // Mostly reduced modulo 0x30, giving command bytes 00 to 2F.
            request[3] = oneIn(3) ? byte() : request[3] % 0x30;
            // BCC over indices 1 to size-3, that is from the address through the last data byte.
            request[request.size() - 2] = oneIn(8) ? byte() : reader::xorOf(std::span(request).subspan(1, request.size() - 3));
            request.back() = oneIn(8) ? byte() : (usb ? 0xBB : 0x03);
        }
        // An empty request must get silence; it would also make request.at(0) throw.
        if (!request.empty()) exchangeAndCheck(request);
        else EXPECT_TRUE(reader.exchange(request).bytes.empty());
        // Stops at the first failure rather than repeating it thousands of times.
        if (HasFailure()) return;
    }
}

// Requests built the way hosts build them, with the right keys most of the time, so that
// sequences reach deep card states: rewritten trailers with any access bits, value blocks,
// halted cards, quiet and selected tags, files and keys of the key-and-file card.
TEST_F(Fuzz, CommandSequencesWithPlausibleData)
{
    const Bytes classicKey(6, 0xFF), fileKey(16, 0xFF);
    const Bytes uids[] = {hex("0102030405060708"), hex("1112131415161718"), hex("0000000000000000")};
    // Flag 0x22 is the one for which a UID is added to the request, in the 0x11 to 0x1C group
    // below.
    const std::uint8_t flags[] = {0x02, 0x22, 0x42, 0x52, 0x12, 0x62, 0x32};

    for (int i = 0; i < 20000; ++i) {
        // Starting with a fresh field every 500 requests lets later sequences begin again from the
        // starting card states.
        if (i % 500 == 0) freshField();  // locked sectors, tags and pages end many paths
        const std::uint8_t command = kCommandBytes[below(std::size(kCommandBytes))];
        Bytes data;
        const auto put = [&](std::initializer_list<Bytes> parts) {
            for (const Bytes& p : parts) data.insert(data.end(), p.begin(), p.end());
        };
        const auto randomBytes = [&](std::size_t n) {
            Bytes b(n);
            for (auto& x : b) x = byte();
            return b;
        };
        const Bytes key = oneIn(6) ? randomBytes(6) : classicKey;
        // Mostly 0 to 3; one time in ten any byte.
        const std::uint8_t mode = static_cast<std::uint8_t>(below(oneIn(10) ? 256 : 4));
        switch (command) {
        case 0x20:
            put({{mode, static_cast<std::uint8_t>(below(17)), static_cast<std::uint8_t>(oneIn(4) ? byte() : below(72))}, key});
            break;
        case 0x21: {
            // 1 to 3 blocks of 16 bytes follow the three header bytes and the key.
            const std::uint8_t count = static_cast<std::uint8_t>(1 + below(3));
            put({{mode, count, static_cast<std::uint8_t>(oneIn(4) ? byte() : below(72))}, key});
            for (std::uint8_t n = 0; n < count; ++n) {
                Bytes block = randomBytes(16);
                if (!oneIn(3)) {  // a trailer with well-formed access bits and known keys
                    // 6 key bytes, 3 access bytes, 0x69, then 6 key bytes again: 16 bytes, one
                    // block. Each of the four groups gets a value from 0 to 7.
                    auto bits = sim::AccessConditions::encode({static_cast<std::uint8_t>(below(8)), static_cast<std::uint8_t>(below(8)),
                                                               static_cast<std::uint8_t>(below(8)), static_cast<std::uint8_t>(below(8))});
                    block = classicKey;
                    block.insert(block.end(), {bits[0], bits[1], bits[2], 0x69});
                    block.insert(block.end(), classicKey.begin(), classicKey.end());
                }
                put({block});
            }
            break;
        }
        case 0x22: case 0x23: case 0x24:
            put({{mode, static_cast<std::uint8_t>(oneIn(4) ? byte() : below(12))}, key, randomBytes(4)});
            break;
        case 0x25: case 0x03:
            // 0x25 takes a further byte, 0 or 1; 0x03 takes only the first byte.
            put({{oneIn(2) ? std::uint8_t{0x26} : std::uint8_t{0x52}}, command == 0x25 ? Bytes{static_cast<std::uint8_t>(below(2))} : Bytes{}});
            break;
        case 0x05:
            // Half the time this is the serial number of the classic1k card in the field.
            put({oneIn(2) ? hex("A1B2C3D4") : randomBytes(4)});
            break;
        case 0x0B:
            put({oneIn(2) ? Bytes(4, 0x00) : randomBytes(4)});
            break;
        case 0x0F: case 0xE3:
            put({{static_cast<std::uint8_t>(below(3))}});
            break;
        case 0x81:
            put({{static_cast<std::uint8_t>(below(6))}});
            break;
        case 0x82:
            put({randomBytes(8)});
            break;
        case 0x8E:
            put({randomBytes(3)});
            break;
        case 0x0D: case 0x1D: {
            // A length byte, then 0 to 11 random bytes.
            Bytes inner = randomBytes(below(12));
            put({{static_cast<std::uint8_t>(inner.size())}, inner});
            break;
        }
        case 0x10:
            put({hex("060000")});
            break;
        case 0x11: case 0x12: case 0x13: case 0x16: case 0x17: case 0x18: case 0x19: case 0x1A: case 0x1B: case 0x1C: {
            const std::uint8_t f = flags[below(std::size(flags))];
            const std::uint8_t count = static_cast<std::uint8_t>(below(5));
            put({{f}});
            // Start and count for 0x11, 0x12 and 0x1C, a single index for 0x13, 0x17 and 0x19,
            // then the UID when the flag calls for it, and for 0x12 four data bytes per counted
            // item.
            if (command == 0x11 || command == 0x12 || command == 0x1C) put({{static_cast<std::uint8_t>(below(32)), count}});
            if (command == 0x13 || command == 0x17 || command == 0x19) put({{static_cast<std::uint8_t>(below(32))}});
            if (f == 0x22) put({uids[below(std::size(uids))]});
            if (command == 0x12) put({randomBytes(4u * count)});
            break;
        }
        case 0x14: case 0x15:
            put({{flags[below(std::size(flags))]}, uids[below(std::size(uids))]});
            break;
        case 0x80:  // mostly the address it has, so that serial requests keep reaching it
            put({{oneIn(10) ? byte() : reader.address()}});
            break;
        case 0x40:
            put({oneIn(8) ? randomBytes(16) : fileKey});
            break;
        case 0x47:
            // The file key is replaced with a random one only one time in fifty, so that verifying
            // with fileKey mostly keeps succeeding.
            put({oneIn(50) ? randomBytes(16) : fileKey});
            break;
        case 0x43:
            put({randomBytes(2), {static_cast<std::uint8_t>(below(5)), static_cast<std::uint8_t>(below(40))}});
            break;
        case 0x44:
            put({{0x00, static_cast<std::uint8_t>(below(3))}});
            break;
        case 0x45: {
            Bytes record = randomBytes(below(20));
            put({{static_cast<std::uint8_t>(below(6)), static_cast<std::uint8_t>(record.size())}, record});
            break;
        }
        case 0x46:
            put({{static_cast<std::uint8_t>(below(6)), static_cast<std::uint8_t>(below(20))}});
            break;
        case 0x84: {
            Bytes info = randomBytes(below(130));
            put({{static_cast<std::uint8_t>(below(5)), static_cast<std::uint8_t>(info.size())}, info});
            break;
        }
        case 0x85:
            put({{static_cast<std::uint8_t>(below(5)), byte()}});
            break;
        case 0x8B: case 0x8C: {
            // From 0x3FFC to 0x3FFC + 649 = 0x4285. The area runs from 4000 to 427F, so requests
            // fall a little outside it at both ends as well as inside it.
            const std::size_t at = 0x4000 - 4 + below(650);
            Bytes bytes = randomBytes(below(40));
            // The address goes high byte first, then low byte, then the count.
            put({{static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at), static_cast<std::uint8_t>(bytes.size())}});
            if (command == 0x8C) put({bytes});
            break;
        }
        case 0xE0:
            put({{static_cast<std::uint8_t>(below(3)), static_cast<std::uint8_t>(below(18))}});
            break;
        case 0xE1:
            put({{static_cast<std::uint8_t>(below(3)), 0x01, static_cast<std::uint8_t>(below(18))}, randomBytes(4)});
            break;
        case 0x26: case 0x87: case 0x88: case 0x89:
            put({randomBytes(2)});
            break;
        default:  // commands without data
            if (oneIn(4)) put({randomBytes(below(12))});
            break;
        }
        // Now and then a byte too many or too few.
        if (oneIn(20) && !data.empty()) data.pop_back();
        if (oneIn(20)) data.push_back(byte());
        // Half of the requests go in usb framing, half in serial framing. The serial frame is
        // built with the address the reader has at that moment, so a changed address does not
        // silence the next request.
        exchangeAndCheck(oneIn(2) ? usbFrame(command, data) : serialFrame(reader.address(), command, data));
        if (HasFailure()) return;
    }
}

}  // namespace
