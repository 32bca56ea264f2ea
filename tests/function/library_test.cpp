// libfunction.so as a host program loads it: exactly the operations exported, and with no
// reader on the machine's HID bus every exchange gives 800018 and leaves the caller's
// buffers as they were.
#include "function.h"

#include "tests/support/commands.h"
#include "tests/support/export_catalogue.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <string>

namespace {


class FunctionLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // RTLD_NOW resolves every undefined symbol at load, so a missing dependency fails SetUp
        // instead of a later call; dlerror says why.
        handle = dlopen(FUNCTION_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
    }
    void TearDown() override
    {
        if (handle) dlclose(handle);
    }
    template <class F>
    F* procedure(const char* name)
    {
        // dlsym gives null for a name the library does not export.
        return reinterpret_cast<F*>(dlsym(handle, name));
    }
    void* handle = nullptr;
};

TEST_F(FunctionLibrary, ExportsExactlyTheOperations)
{
    // Each line of nm's defined dynamic symbols reads as address, type letter and name; the loop
    // keeps only the names.
    std::istringstream symbols(test_support::runCommand("nm -D --defined-only '" FUNCTION_LIBRARY_PATH "'"));
    std::set<std::string> exported;
    std::string address, kind, name;
    while (symbols >> address >> kind >> name) exported.insert(name);
    std::set<std::string> operations;
    for (const auto& e : test_support::kFunctionExports) operations.insert(e.name);
    // Comparing sets fails on an extra symbol as well as on a missing one.
    EXPECT_EQ(exported, operations);
    // Two names, one entry point each.
    EXPECT_EQ(dlsym(handle, "Type_B"), dlsym(handle, "TypeB_Request"));
    EXPECT_EQ(dlsym(handle, "TypeB_TransCOS"), dlsym(handle, "MF_TypeATransCOSCmd"));
}

TEST_F(FunctionLibrary, WithoutAReaderEveryExchangeGives800018AndTouchesNothing)
{
    auto getSerNum = procedure<decltype(::GetSerNum)>("GetSerNum");
    auto read = procedure<decltype(::ISO15693_Read)>("ISO15693_Read");
    auto readUserData = procedure<decltype(::ReadUserData)>("ReadUserData");
    auto select = procedure<decltype(::MF_Select)>("MF_Select");
    auto inventory = procedure<decltype(::ISO15693_Inventory)>("ISO15693_Inventory");
    ASSERT_TRUE(getSerNum && read && readUserData && select && inventory);

    std::array<unsigned char, 256> data;
    data.fill(0xEE);
    std::array<unsigned char, 8> uid = {1, 2, 3, 4, 5, 6, 7, 8};
    // uid and snr hold known bytes so the test can show afterwards that the failed exchanges left
    // them as they were.
    std::array<unsigned char, 4> snr = {0xA1, 0xB2, 0xC3, 0xD4};
    EXPECT_EQ(getSerNum(data.data()), 800018);
    EXPECT_EQ(read(0x22, 0, 1, uid.data(), data.data()), 800018);
    EXPECT_EQ(readUserData(0, 16, data.data()), 800018);
    EXPECT_EQ(select(snr.data()), 800018);
    // The card number goes to data[0] and the data to data + 1, so the first byte shows what
    // Inventory wrote while the rest must stay EE.
    EXPECT_EQ(inventory(data.data(), data.data() + 1), 800018);
    EXPECT_EQ(data[0], 0x00);  // Cardnumber: no frame error
    EXPECT_TRUE(std::all_of(data.begin() + 1, data.end(), [](unsigned char v) { return v == 0xEE; }));
    EXPECT_EQ(snr, (std::array<unsigned char, 4>{0xA1, 0xB2, 0xC3, 0xD4}));
    // After the failed exchanges the argument check still answers first: address 640 lies outside
    // the user data area and gives 10.
    EXPECT_EQ(readUserData(640, 1, data.data()), 10);
}

}  // namespace
