// The platform's own HID bus (hidapi on Linux, SetupAPI under wine64) on a machine without
// a reader: the search runs to the end of the list.
#include "transport/hid/hid_link.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

TEST(SystemHidBus, WithoutAReaderGives800018AndLeavesTheCallersOutputsUntouched)
{
    reader::transport::HidLink link(reader::transport::systemHidBus());
    std::array<std::uint8_t, 242> data;
    data.fill(0xEE);
    int length = -7;
    std::uint8_t frameError = 0x55;
    const std::vector<std::uint8_t> getSerNum = {0x83};
    for (int exchange = 0; exchange < 2; ++exchange) {
        EXPECT_EQ(link.ReaderTransceive(0x00, getSerNum, data, length, frameError), 800018);
        EXPECT_EQ(length, -7);
        EXPECT_EQ(frameError, 0x00);
        EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::uint8_t v) { return v == 0xEE; }));
    }
}

}  // namespace
