// Drives the Win32 serial backend for real: the win64 build of tavi.dll runs under wine64,
// and the shipped 32-bit build under 32-bit wine, each through its wine runner, on a COM
// port of the wine prefix that points at the virtual reader's pty.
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
#include <ostream>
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

// One Windows build: where it is (overridable through the environment) and the runner of its
// wine (cmake/wine-run.sh, wine32-run.sh), which names its own prefix.
struct WindowsBuild {
    const char* name;
    const char* dirVariable;
    const char* dirDefault;
    const char* wine;
};

// Test names and messages show the build's name.
void PrintTo(const WindowsBuild& build, std::ostream* out)
{
    *out << build.name;
}

fs::path fromEnvironment(const char* variable, const char* fallback)
{
    const char* value = std::getenv(variable);
    return value && *value ? value : fallback;
}

class SerialUnderWine : public ::testing::TestWithParam<WindowsBuild> {};

}  // namespace

TEST_P(SerialUnderWine, EachKindOfResult)
{
    const WindowsBuild& build = GetParam();
    fs::path tree = fromEnvironment(build.dirVariable, build.dirDefault);
    fs::path client = tree / "bin" / "serial_wine_client.exe";
    fs::path dll = tree / "bin" / "serial" / "tavi.dll";
    std::string prefixLine = test_support::runCommand(std::string(build.wine) + " --prefix");
    fs::path prefix = prefixLine.substr(0, prefixLine.find('\n'));
    if (!fs::exists(client) || !fs::exists(dll)) GTEST_SKIP() << "no " << build.name << " build at " << tree;
    if (!fs::exists(prefix / "system.reg")) GTEST_SKIP() << "no wine prefix at " << prefix;
    if (std::system((std::string(build.wine) + " --version >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << build.wine << " cannot run programs here (it says why when run with --version)";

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
    reader.scriptFailure(0x83);

    test_support::TemporaryFolder work("tavi-wine");
    std::string workDir = work.path().string();
    std::string command = "cd '" + workDir + "' && WINEDEBUG=-all TAVIDebug=1 timeout 120 " + build.wine + " '" + client.string() + "' '" +
                          windowsPath(dll) + "' '\\\\.\\COM" + std::to_string(port) + "' 2>/dev/null";
    std::string out = test_support::runCommand(command);

    auto serial = reader.serialNumber();
    char serialHex[32] = {};
    for (std::size_t i = 0; i < serial.size(); ++i) std::snprintf(serialHex + 2 * i, 3, "%02X", serial[i]);
    std::string expected = std::string("noport 3 \n") + "missing 0 \n" + "open 1 \n" + "success 0 00" + serialHex +
                           "\n" + "failure 1 83\n" + "noreply 4 \n" + "wrongbcc 7 \n" + "foreign 5 \n" +
                           "pieces 0 00" + serialHex + "\n" + "refused 10 \n" + "trailer 1 83\n" + "close 0 \n";
    // Windows programs under wine may end lines with CR LF.
    std::string cleaned;
    for (char c : out) {
        if (c != '\r') cleaned += c;
    }
    EXPECT_EQ(cleaned, expected);

    const Bytes getSerNum = reader::buildFrame(reader::Carrier::Serial, 0x00, 0x83);
    const Bytes pcdRead{0x02, 0x00, 0x0A, 0x20, 0x01, 0x01, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x2E, 0x03};
    const Bytes secret{0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F};
    Bytes trailerData{0x00, 0x01, 0x07};  // mode, block count, block
    trailerData.insert(trailerData.end(), secret.begin(), secret.end());
    trailerData.insert(trailerData.end(), secret.begin(), secret.end());
    trailerData.insert(trailerData.end(), {0xFF, 0x07, 0x80, 0x69});
    trailerData.insert(trailerData.end(), secret.begin(), secret.end());
    const Bytes qxlWrite = reader::buildFrame(reader::Carrier::Serial, 0x00, 0x21, trailerData);
    EXPECT_EQ(reader.requests(),
        (std::vector<Bytes>{getSerNum, pcdRead, getSerNum, getSerNum, getSerNum, getSerNum, qxlWrite}));

    // The log goes to the directory that was current when the program loaded the DLL.
    std::ifstream log(fs::path(workDir) / "tavi.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("> open \\\\.\\COM" + std::to_string(port) + " port successed, handle is "), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("> Open \\\\.\\COM255 failure, err is "), std::string::npos) << text.str();
    // The trailer's keys are masked.
    EXPECT_NE(text.str().find("write data (length 16) = ** ** ** ** ** ** ff 07 80 69 ** ** ** ** ** ** ."),
        std::string::npos)
        << text.str();
    for (const char* key : {"9a 8b 7c", "9A 8B 7C", "6d 5e 4f", "6D 5E 4F"})
        EXPECT_EQ(text.str().find(key), std::string::npos) << text.str();
}

INSTANTIATE_TEST_SUITE_P(Builds, SerialUnderWine,
    ::testing::Values(WindowsBuild{"win64", "TAVI_WIN64_DIR", TAVI_WIN64_DIR_DEFAULT, TAVI_WINE_RUN},
        WindowsBuild{"win32", "TAVI_WIN32_DIR", TAVI_WIN32_DIR_DEFAULT, TAVI_WINE32_RUN}),
    [](const ::testing::TestParamInfo<WindowsBuild>& info) { return std::string(info.param.name); });
