// The port backend's answers for a port that cannot be opened, on each platform: the handle
// 0, the probe's no, and the system's own reason as text a message box can show.
#include "transport/serial/serial_port.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

namespace {

namespace port = reader::transport::serial_port;

TEST(SerialPort, APortThatCannotBeOpenedGivesTheSystemsReason)
{
    for (const char* name : {"no-such-port", "no-such-folder/no-such-port"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(port::canOpen(name));
        const port::OpenResult opened = port::open(name, 9600);
        EXPECT_EQ(opened.handle, 0);
        ASSERT_NE(opened.systemError, 0);
        const std::string reason = port::errorText(opened.systemError);
        ASSERT_FALSE(reason.empty());
        // One line as the system words it: no line break after it, and not the stand-in for a
        // code the system has no text for.
        EXPECT_FALSE(std::isspace(static_cast<unsigned char>(reason.back()))) << reason;
        EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
        EXPECT_NE(reason.rfind("Error ", 0), 0u) << reason;
        EXPECT_NE(reason.rfind("Unknown error", 0), 0u) << reason;
    }
}

}  // namespace
