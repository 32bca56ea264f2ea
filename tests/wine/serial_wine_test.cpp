// Drives the Win32 serial backend for real: the win64 build of tavi.dll runs under wine64
// on a COM port of the wine prefix that points at the virtual reader's pty.
#include "protocol/frame.h"
#include "sim/pty_peer.h"
#include "sim/virtual_reader.h"

#include "tests/support/commands.h"
#include "tests/support/temporary_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A unix path as the wine program sees it, on drive Z:.
std::string windowsPath(const fs::path& path)
{
    std::string s = "Z:" + fs::absolute(path).string();
    for (char& c : s) {
        if (c == '/') c = '\\';
    }
    return s;
}

}  // namespace

TEST(SerialUnderWine, EachKindOfResult)
{
    const char* dirEnv = std::getenv("TAVI_WIN64_DIR");
    fs::path win64 = dirEnv ? dirEnv : TAVI_WIN64_DIR_DEFAULT;
    fs::path client = win64 / "bin" / "serial_wine_client.exe";
    fs::path dll = win64 / "bin" / "serial" / "tavi.dll";
    const char* prefixEnv = std::getenv("WINEPREFIX");
    fs::path prefix = prefixEnv ? prefixEnv : TAVI_WINEPREFIX_DEFAULT;
    if (!fs::exists(client) || !fs::exists(dll)) GTEST_SKIP() << "no win64 build at " << win64;
    if (!fs::exists(prefix / "system.reg") || !fs::exists("/usr/lib/wine/wine64")) GTEST_SKIP() << "no wine prefix";

    sim::VirtualReader reader;
    sim::PtyPeer peer(reader);

    // A COM port of our own in the shared prefix, gone again at the end: the first free
    // number from one that depends on the process, so parallel runs take different ones.
    int port = 0;
    fs::path link;
    std::error_code ec;
    for (int i = 0; i < 150 && port == 0; ++i) {
        int candidate = 100 + static_cast<int>((::getpid() + i) % 150);
        link = prefix / "dosdevices" / ("com" + std::to_string(candidate));
        fs::create_symlink(peer.slavePath(), link, ec);  // fails where the name is taken
        if (!ec) port = candidate;
    }
    ASSERT_NE(port, 0) << "no free COM port in " << prefix;
    struct Unlink {
        fs::path p;
        ~Unlink()
        {
            std::error_code e;
            fs::remove(p, e);
        }
    } unlink{link};

    // In the order the client makes its exchanges; the first is the reader's own answer.
    reader.scriptDelay(0ms);
    reader.scriptFailure(0x83);
    reader.scriptNoReply();
    reader.scriptWrongBcc();
    reader.scriptForeignAddress(0x07);
    reader.scriptPieces({2, 3, 3, 3, 3}, 3ms);

    test_support::TemporaryFolder work("tavi-wine");
    std::string workDir = work.path().string();
    std::string command = "cd '" + workDir + "' && WINEPREFIX='" + prefix.string() +
                          "' WINEDEBUG=-all TAVIDebug=1 timeout 120 /usr/lib/wine/wine64 '" + client.string() + "' '" +
                          windowsPath(dll) + "' '\\\\.\\COM" + std::to_string(port) + "' 2>/dev/null";
    std::string out = test_support::runCommand(command);

    auto serial = reader.serialNumber();
    char serialHex[32] = {};
    for (std::size_t i = 0; i < serial.size(); ++i) std::snprintf(serialHex + 2 * i, 3, "%02X", serial[i]);
    std::string expected = std::string("noport 3 \n") + "missing 0 \n" + "open 1 \n" + "success 0 00" + serialHex +
                           "\n" + "failure 1 83\n" + "noreply 4 \n" + "wrongbcc 7 \n" + "foreign 5 \n" +
                           "pieces 0 00" + serialHex + "\n" + "refused 10 \n" + "close 0 \n";
    // Windows programs under wine may end lines with CR LF.
    std::string cleaned;
    for (char c : out) {
        if (c != '\r') cleaned += c;
    }
    EXPECT_EQ(cleaned, expected);

    const Bytes getSerNum = reader::buildFrame(reader::Carrier::Serial, 0x00, 0x83);
    const Bytes pcdRead{0x02, 0x00, 0x0A, 0x20, 0x01, 0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x2E, 0x03};
    EXPECT_EQ(reader.requests(), (std::vector<Bytes>{getSerNum, pcdRead, getSerNum, getSerNum, getSerNum, getSerNum}));

    // The log goes to the directory that was current when the program loaded the DLL.
    std::ifstream log(fs::path(workDir) / "tavi.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("> open \\\\.\\COM" + std::to_string(port) + " port successed, handle is "), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("> Open \\\\.\\COM255 failure, err is "), std::string::npos) << text.str();
}
