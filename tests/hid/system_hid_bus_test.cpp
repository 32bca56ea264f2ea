// The platform's own HID bus (hidapi on Linux, SetupAPI under wine64) on a machine without
// a reader: the function library's search runs to the end of the list.
#include "include/function.h"
#include "operations/function/reply_lengths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {

TEST(SystemHidBus, WithoutAReaderGives800018AndLeavesTheCallersOutputsUntouched)
{
    std::array<unsigned char, 256> data;
    data.fill(0xEE);
    unsigned char cardNumber = 0x55;
    for (int exchange = 0; exchange < 2; ++exchange) {
        EXPECT_EQ(GetSerNum(data.data()), 800018);
        EXPECT_EQ(reader::ops::GetBufferLength(), 0);
        EXPECT_EQ(ISO15693_Inventory(&cardNumber, data.data()), 800018);
        EXPECT_EQ(cardNumber, 0x00);  // no frame error
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](unsigned char v) { return v == 0xEE; }));
    }
}

}  // namespace
