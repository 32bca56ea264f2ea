// The diagnostic log: a private copy of the library loaded in a private directory, so that
// its entry routine takes that directory, and TAVIDebug switched per call.
#include "tests/serial/serial_fixture.h"

#include <fstream>
#include <regex>
#include <sstream>

#include <unistd.h>

using namespace tavi_test;

// Looks a routine up by its own name in the private copy of the library and gives it the type of
// the global declaration of the same name, so a typo in the name fails to compile. It dereferences
// `lib` twice, so it works with the fixture's `std::unique_ptr` and with a raw pointer to the same
// `PrivateTavi`.
#define PRIV(name) ((**lib).fn<decltype(::name)>(#name))

namespace {

const Bytes kKey{0x9A, 0x8B, 0x7C, 0x6D, 0x5E, 0x4F};

// Changes the process's current directory for as long as the object lives and restores the saved
// one on destruction, exceptions included. The directory is process-wide, so every call made
// meanwhile sees it.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::filesystem::path& dir) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~CurrentDirectory() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

// The messages of the log's lines, each checked for the "<yyyy.mm.dd hh:mm:ss> " prefix.
std::vector<std::string> logMessages(const std::filesystem::path& file)
{
    // A missing file gives empty text and so no messages, which is how the checks on an absent log
    // pass.
    std::ifstream in(file, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    std::string text = all.str();
    static const std::regex prefix(R"(^<\d{4}\.\d{2}\.\d{2} \d{2}:\d{2}:\d{2}> )");
    std::vector<std::string> messages;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Each line keeps its '\n', which is why every expected message ends in "\n"; a last line
        // without one is kept as it is, and a trailing newline adds no empty entry because `start`
        // then equals the size.
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1);
        std::smatch m;
        EXPECT_TRUE(std::regex_search(line, m, prefix)) << line;
        // Without the prefix the whole line is kept, so the failing comparison still shows its
        // text.
        messages.push_back(m.empty() ? line : line.substr(m.length(0)));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return messages;
}

// Each byte becomes two lowercase hex digits and a space, so {0x40, 0x40} gives "40 40 " and the
// log's lists end in " ." before the newline.
std::string hexList(const Bytes& bytes)
{
    std::string s;
    // Two digits, the space and the terminator.
    char cell[4];
    for (auto b : bytes) {
        std::snprintf(cell, sizeof cell, "%02x ", b);
        s += cell;
    }
    return s;
}

class DiagnosticLog : public ::testing::Test {
protected:
    // The library is loaded while the private folder is current; the folder is restored when
    // `here` goes out of scope at the end of the body, so the tests run from the old directory.
    DiagnosticLog()
    {
        CurrentDirectory here(dir.path());
        lib = std::make_unique<PrivateTavi>(dir.path());
    }
    // The switch is set only after loading, and is unset afterwards so that later tests write no
    // log.
    void SetUp() override { ::setenv("TAVIDebug", "1", 1); }
    void TearDown() override { ::unsetenv("TAVIDebug"); }

    std::filesystem::path logFile() const { return dir.path() / "tavi.log"; }
    std::vector<std::string> messages() const { return logMessages(logFile()); }
    // Removing an absent file is not an error here, so this may run before anything was logged.
    void clearLog() { std::filesystem::remove(logFile()); }

    int open()
    {
        // A handle of 0 is the failure value, as the missing port in PortLines shows.
        int h = PRIV(API_OpenComm)(peer.slavePath().c_str(), 9600);
        EXPECT_NE(h, 0);
        return h;
    }

    // `dir` must exist before the constructor body uses it, and `reader` before `peer`, which
    // takes it; the declaration order provides both.
    TemporaryFolder dir{"tavi-test"};
    std::unique_ptr<PrivateTavi> lib;
    sim::VirtualReader reader;
    sim::PtyPeer peer{reader};
};

}  // namespace

// The lines come in call order; closing 0 fails with -1, while closing -1 returns 0 and is logged
// as a success.
TEST_F(DiagnosticLog, PortLines)
{
    int h = open();
    EXPECT_EQ(PRIV(API_CloseComm)(0), -1);
    EXPECT_EQ(PRIV(API_CloseComm)(h), 0);
    EXPECT_EQ(PRIV(API_OpenComm)("/dev/no-such-port", 9600), 0);
    EXPECT_EQ(PRIV(API_CloseComm)(-1), 0);
    std::string hs = std::to_string(h);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "open " + peer.slavePath() + " port successed, handle is " + hs + ".\n",
                              "close COM (handle is 0) failure.\n",
                              "close COM (handle is " + hs + ") successed.\n",
                              "Open /dev/no-such-port failure, err is 2'\n",
                              "close COM (handle is -1) successed.\n",
                          }));
}

TEST_F(DiagnosticLog, SwitchIsReadAtEveryCall)
{
    // None of these values turns logging on: only the exact text "1" does, so neither "1 " nor
    // "true" counts.
    for (const char* off : {"0", "", "01", "true", "1 "}) {
        ::setenv("TAVIDebug", off, 1);
        PRIV(API_CloseComm)(0);
    }
    ::unsetenv("TAVIDebug");
    PRIV(API_CloseComm)(0);
    // With the switch off the log file is not even created.
    EXPECT_FALSE(std::filesystem::exists(logFile()));

    ::setenv("TAVIDebug", "1", 1);
    PRIV(API_CloseComm)(0);
    ::setenv("TAVIDebug", "0", 1);
    PRIV(API_CloseComm)(0);
    // Only the call made while the switch read "1" left a line, since the variable is read again
    // at each call.
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(DiagnosticLog, StaysInTheDirectoryOfLoading)
{
    TemporaryFolder elsewhere{"tavi-test"};
    // The current directory moves after loading, yet the log stays in the folder the library was
    // loaded from.
    CurrentDirectory moved(elsewhere.path());
    PRIV(API_CloseComm)(0);
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(elsewhere.path() / "tavi.log"));
}

TEST_F(DiagnosticLog, QxlReadLinesNeverHoldTheKey)
{
    int h = open();
    reader.scriptReply(reply(0x00, cat({{0x11, 0x22, 0x33, 0x44}, repeat(0x40, 32)})));
    unsigned char serial[4], data[32];
    int length = 0;
    // The log shows only the low byte of the mode, block and count arguments: 0x102 as mode 2,
    // 0x104 as block 4 and 0x202 as count 2.
    ASSERT_EQ(PRIV(QXL_Read)(h, 0, 0x102, 0x104, 0x202, kKey.data(), serial, &length, data), 0);
    EXPECT_EQ(length, 32);
    std::string hs = std::to_string(h);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "open " + peer.slavePath() + " port successed, handle is " + hs + ".\n",
                              "invoke QXL_Read function:\n",
                              "\tcommHanle = " + hs + ".\n",
                              "\tdeviceAddress = 0.\n",
                              "\tmode = 2.\n",
                              "\tblkAddr = 4.\n",
                              "\tblkNum = 2.\n",
                              "\tCardNo = 11 22 33 44.\n",
                              "\tReceived data (length 32) = " + hexList(repeat(0x40, 32)) + ".\n",
                              "\treturn = 0.\n",
                          }));
    PRIV(API_CloseComm)(h);
}

TEST_F(DiagnosticLog, QxlWriteMasksSectorTrailerKeys)
{
    int h = open();
    clearLog();
    // Block 7 is the trailer of sector 1: key A, access bytes, key B.
    Bytes trailer = cat({kKey, {0xFF, 0x07, 0x80, 0x69}, kKey});
    reader.scriptReply(reply(0x01, {0x83}));
    unsigned char serial[4] = {};
    ASSERT_EQ(PRIV(QXL_Write)(h, 0, 0, 7, 1, kKey.data(), serial, trailer.data()), 1);
    auto lines = messages();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "invoke QXL_Write function:\n");
    // The six bytes of each key are shown as "**" while the four access bytes are printed as they
    // are.
    EXPECT_EQ(lines[6], "\twrite data (length 16) = ** ** ** ** ** ** ff 07 80 69 ** ** ** ** ** ** .\n");
    // With status 0x01 the reply carries one byte, 0x83, which is logged as the card number and
    // returned as 1.
    EXPECT_EQ(lines[7], "\tCardNo = 83.\n");
    EXPECT_EQ(lines[8], "\t return = 1.\n");

    // Other blocks are logged as they are.
    clearLog();
    reader.scriptReply(reply(0x00, {0x11, 0x22, 0x33, 0x44}));
    Bytes block = repeat(0x60, 16);
    ASSERT_EQ(PRIV(QXL_Write)(h, 0, 0, 4, 1, kKey.data(), serial, block.data()), 0);
    lines = messages();
    EXPECT_EQ(lines[6], "\twrite data (length 16) = " + hexList(block) + ".\n");
    EXPECT_EQ(lines[7], "\tCardNo = 11 22 33 44\n");

    std::ifstream in(logFile());
    std::string all((std::istreambuf_iterator<char>(in)), {});
    // The whole file is searched, so no line may hold the key in hex or in decimal.
    EXPECT_EQ(all.find("9a 8b 7c"), std::string::npos);
    EXPECT_EQ(all.find("154"), std::string::npos);  // nor the first key byte in decimal
    PRIV(API_CloseComm)(h);
}

TEST_F(DiagnosticLog, Iso15693WriteLinesShowTheData)
{
    int h = open();
    clearLog();
    reader.scriptReply(reply(0x00, {0x11, 0x22, 0x33, 0x44}));
    Bytes block = repeat(0x60, 16);
    const Bytes uid{0xE1, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8};
    unsigned char serial[4] = {};
    ASSERT_EQ(PRIV(ISO15693_Write)(h, 0, 0x22, 3, 1, uid.data(), serial, block.data()), 0);
    EXPECT_EQ(messages(), (std::vector<std::string>{
                              "Enter ISO15693_Write function\n",
                              "\twrite data (length 16) = " + hexList(block) + ".\n",
                              "\tCardNo = 11 22 33 44\n",
                              "\t return = 0.\n",
                          }));
    PRIV(API_CloseComm)(h);
}

TEST_F(DiagnosticLog, FailureTexts)
{
    int h = open();
    unsigned char serial[4], data[64];
    int length = 0;
    struct Case {
        const char* what;
        std::function<void(sim::VirtualReader&)> script;
        bool write;
        int result;
        const char* last;  // the failure's own line, the last one
    };
    // Each case scripts one fault for the next exchange only, and its own text is always the log's
    // last line.
    const Case cases[] = {
        {"QXL_Read, silent reader", [](sim::VirtualReader& r) { r.scriptNoReply(); }, false, 4, "\twait echo timeout, return 4.\n"},
        {"QXL_Read, wrong BCC", [](sim::VirtualReader& r) { r.scriptWrongBcc(); }, false, 7, "\tcheck sum err, return 7.\n"},
        {"QXL_Read, other address", [](sim::VirtualReader& r) { r.scriptForeignAddress(9); }, false, 5, "\tcheck sequence err, return 5.\n"},
        {"QXL_Write, other address", [](sim::VirtualReader& r) { r.scriptForeignAddress(9); }, true, 5, "\tcheck sequence err, return = 5.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clearLog();
        c.script(reader);
        int result = c.write ? PRIV(QXL_Write)(h, 0, 0, 4, 1, kKey.data(), serial, data)
                             : PRIV(QXL_Read)(h, 0, 0, 4, 1, kKey.data(), serial, &length, data);
        EXPECT_EQ(result, c.result);
        auto lines = messages();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.last);
    }

    struct Range {
        const char* what;
        std::function<int()> call;
        int result;
        std::vector<std::string> lines;
    };
    // A raw pointer under the name the macro uses, so the lambdas below expand PRIV the same way.
    auto* lib = this->lib.get();
    const Range ranges[] = {
        {"address", [&] { return PRIV(QXL_Read)(h, 5000, 0, 4, 1, kKey.data(), serial, &length, data); }, 10,
         {"\tdevice (5000) is out of range (0~4096), return err 1.\n"}},
        {"block count", [&] { return PRIV(QXL_Read)(h, 0, 0, 4, 5, kKey.data(), serial, &length, data); }, 1,
         {"\blockNum (5) is out of range (1~4), return err 1.\n"}},
        {"block address", [&] { return PRIV(QXL_Write)(h, 0, 0, 0x40, 1, kKey.data(), serial, data); }, 1,
         {"\blockAddr (64) is out of range (0x00~0x3F), return err 1.\n"}},
        {"ISO15693_Write block count", [&] { return PRIV(ISO15693_Write)(h, 0, 2, 4, 5, data, serial, data); }, 10,
         {"Enter ISO15693_Write function\n", "\blockNum (5) is out of range (1~4), return err 1.\n"}},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(r.what);
        clearLog();
        EXPECT_EQ(r.call(), r.result);
        auto lines = messages();
        ASSERT_GE(lines.size(), r.lines.size());
        // Only the tail of the log is compared, so lines written before the range check do not
        // matter.
        EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(r.lines.size()), lines.end()), r.lines);
    }
    PRIV(API_CloseComm)(h);
}

// A second copy loaded in a fresh folder, with no port opened: handles 0 and -1 both fail with 3,
// and only ISO15693_Write writes lines.
TEST_F(DiagnosticLog, NoPortIsLogged)
{
    unsigned char serial[4], data[16];
    TemporaryFolder fresh{"tavi-test"};
    {
        CurrentDirectory here(fresh.path());
        PrivateTavi other(fresh.path());
        EXPECT_EQ(other->fn<decltype(::API_QZReset)>("API_QZReset")(0, data), 3);
        EXPECT_EQ(other->fn<decltype(::ISO15693_Write)>("ISO15693_Write")(-1, 0, 2, 1, 1, data, serial, data), 3);
    }
    // The inner block has already restored the current directory, so the path is given in full.
    auto lines = logMessages(fresh.path() / "tavi.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Enter ISO15693_Write function\n");
    EXPECT_EQ(lines[1], "\ttransmit data err, return 3.\n");
}

// Not a fixture test, so the switch is set and unset here.
TEST(DiagnosticLogPath, LongCurrentDirectory)
{
    TemporaryFolder dir{"tavi-test"};
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 700) deep /= std::string(60, 'd');
    std::filesystem::create_directories(deep);
    ::setenv("TAVIDebug", "1", 1);
    {
        CurrentDirectory here(deep);
        // Loaded while the deep folder is current, so the log lands there and not in `dir`.
        PrivateTavi lib(dir.path());
        lib->fn<decltype(::API_CloseComm)>("API_CloseComm")(0);
    }
    ::unsetenv("TAVIDebug");
    EXPECT_EQ(logMessages(deep / "tavi.log"), std::vector<std::string>{"close COM (handle is 0) failure.\n"});
}
