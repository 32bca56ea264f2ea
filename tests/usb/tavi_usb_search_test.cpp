// With no usb.so beside the library, the usual search path is tried: this suite runs with
// LD_LIBRARY_PATH naming the simulated usb library's folder.
#include "tavi_usb_fixture.h"

#include <dlfcn.h>

namespace tavi_usb_test {
namespace {

TEST_F(TaviUsbLibrary, UsbLibraryOnTheSearchPathIsUsedWhenNoneIsBeside)
{
    load("");
    usb_ = dlopen("usb.so", RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(usb_, nullptr) << dlerror();
    Bytes data(9);
    EXPECT_EQ(TAVI_USB(GetSerNum)(data.data()), 0);
    EXPECT_EQ(requests(), std::vector<Bytes>{usbFrameWithLen("01 83")});
}

}  // namespace
}  // namespace tavi_usb_test
