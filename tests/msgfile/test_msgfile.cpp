// The message service: compiling sources, reading message files defensively, and fetching
// messages with insertions on a machine, as the installer and the utilities do.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/msgfile/msgfile.h"
#include "tests/support/testmachine.h"
#include "tools/pack/pack.h"

namespace {

using krn::Rc;
using krn::msg::Message;
using krn::msg::MessageFile;

// A source that fails to compile is reported but does not stop the test; the caller then gets
// whatever Compile left in its output.
std::string Compiled(std::string_view source) {
    std::string out, error;
    EXPECT_TRUE(krn::msg::Compile(source, out, error)) << error;
    return out;
}

// The sample mixes CRLF and LF line ends, pads some numbers with zeros and not others, indents a
// comment and leaves message 10 without text. Message 10 stands last on purpose, so that the
// sorting by number can be seen.
const char kSample[] =
    "# a small message file\r\n"
    "component TST\r\n"
    "\r\n"
    "0002 E The file %1 cannot be found.\r\n"
    "  # an indented comment\n"
    "7 W Careful: %1 and %2, not %3.\n"
    "1002 I %1 file(s) copied.\n"
    "1003 P Replace %1 (Y/N)?\n"
    "9999 H First line\\nsecond line, C:\\VYR and a \\\\ backslash\n"
    "0010 E\n";

TEST(MessageCompile, SourceRoundTripsThroughTheBinaryFile) {
    MessageFile f;
    ASSERT_EQ(krn::msg::Parse(Compiled(kSample), f), 0u);
    EXPECT_EQ(f.component, "TST");
    ASSERT_EQ(f.messages.size(), 6u);
    std::vector<std::uint32_t> numbers;
    for (const auto& m : f.messages) numbers.push_back(m.number);
    // Sorted by number, not in source order: 0010 is the last line of the sample but comes third
    // here.
    EXPECT_EQ(numbers, (std::vector<std::uint32_t>{2, 7, 10, 1002, 1003, 9999}));
    EXPECT_EQ(f.Find(7)->type, 'W');
    // After the C++ literal is read, the source holds a backslash and n, which becomes CR LF, and
    // a doubled backslash, which becomes one. The single backslash in C:\VYR is followed by V and
    // stays as it is.
    EXPECT_EQ(f.Find(9999)->text, "First line\r\nsecond line, C:\\VYR and a \\ backslash");
    EXPECT_EQ(f.Find(10)->text, "");
    EXPECT_EQ(f.Find(3), nullptr);
    EXPECT_EQ(f.Find(10000), nullptr);
}

TEST(MessageCompile, FormatAddsThePrefixToErrorsAndFillsInsertions) {
    MessageFile f;
    ASSERT_EQ(krn::msg::Parse(Compiled(kSample), f), 0u);
    std::string_view two[] = {"A.TXT", "B.TXT"};
    struct Case {
        std::uint32_t number;
        // The form {two, 1} passes the first name alone, while plain two passes both.
        std::span<const std::string_view> iv;
        std::string expected;
    } cases[] = {
        {2, {two, 1}, "TST0002: The file A.TXT cannot be found."},
        {2, {}, "TST0002: The file %1 cannot be found."},
        {7, two, "TST0007: Careful: A.TXT and B.TXT, not %3."},
        {1002, {two, 1}, "A.TXT file(s) copied."},
        {1003, {two, 1}, "Replace A.TXT (Y/N)?"},
        {10, {}, "TST0010: "},
    };
    for (const auto& c : cases) EXPECT_EQ(krn::msg::Format(f.component, *f.Find(c.number), c.iv), c.expected);
}

TEST(MessageCompile, FaultySourcesAreRefusedWithTheirLine) {
    struct Case {
        const char* source;
        const char* line;
    } cases[] = {
        {"0001 E One\n0001 E Again\n", "2:"},
        {"0001 X Bad type\n", "1:"},
        {"10000 E Too big\n", "1:"},
        {"0001E No blank\n", "1:"},
        {"0001 EText\n", "1:"},
        {"Text without a number\n", "1:"},
        {"0001 E One\ncomponent ABC\n", "2:"},
        {"component AB\n", "1:"},
        {"component abc\n", "1:"},
        {"# fine\n\n0005\n", "3:"},
    };
    for (const auto& c : cases) {
        // The output starts out non-empty, so finding it empty afterwards proves that a failed
        // Compile clears it.
        std::string out = "x", error;
        EXPECT_FALSE(krn::msg::Compile(c.source, out, error)) << c.source;
        EXPECT_TRUE(error.starts_with(c.line)) << c.source << " -> " << error;
        EXPECT_TRUE(out.empty());
    }
}

TEST(MessageParse, DamagedFilesAreRefused) {
    const std::string good = Compiled(kSample);
    MessageFile f;
    // Tries every shorter length, from the empty file up to one byte missing.
    for (std::size_t n = 0; n < good.size(); ++n)
        ASSERT_EQ(krn::msg::Parse(std::string_view(good).substr(0, n), f), krn::msgerr::BadFormat) << "cut at " << n;
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::string bad = good;
        // Flips the lowest bit of one byte at a time. Since the whole file is walked, the header,
        // the stored check value, the index and the texts are each hit.
        bad[at] ^= 0x01;
        ASSERT_EQ(krn::msg::Parse(bad, f), krn::msgerr::BadFormat) << "byte " << at;
        EXPECT_TRUE(f.messages.empty());
    }
}

// A file whose check value is right but whose index is not: each fault alone is caught.
TEST(MessageParse, InconsistentIndexesAreRefusedEvenWithARightCheckValue) {
    const std::string good = Compiled("0001 E one\n0002 E two\n");
    // The check value is kept in bytes 16 to 19, low byte first, and covers everything but itself:
    // the first 16 bytes, then the rest from byte 20, chained by passing the first result on as
    // the start value.
    auto reseal = [](std::string s) {
        std::uint32_t crc = pack::Crc32(pack::Crc32(0, s.data(), 16), s.data() + 20, s.size() - 20);
        for (int i = 0; i < 4; ++i) s[16 + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
        return s;
    };
    MessageFile f;
    // The untouched file must still parse after resealing. Otherwise a wrong sum in reseal would
    // make every case below fail with BadFormat for the wrong reason.
    ASSERT_EQ(krn::msg::Parse(reseal(good), f), 0u);
    // Each case starts from a fresh copy of the good file, so it carries one fault alone.
    auto with = [&](std::size_t at, char v) {
        std::string s = good;
        s[at] = v;
        return reseal(s);
    };
    // The offsets follow the file's layout: component at 8, count at 12, index from 20 with 12
    // bytes an entry. The second entry thus starts at 20 + 12 = 32 and its text offset at 36.
    // Numbers are stored low byte first, so 0x7F in byte 37 moves that text to at least 0x7F00,
    // far beyond this small file.
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"numbers out of order", with(32, 1)},        // the second entry's number 2 -> 1
        {"text beyond the end", with(37, 0x7F)},       // the second entry's offset
        {"text inside the index", with(24, 0)},        // the first entry's offset
        {"unknown type", with(30, 'Z')},
        {"count beyond the file", with(12, 100)},
        {"lower-case component", with(8, 's')},
    };
    for (const auto& c : cases) EXPECT_EQ(krn::msg::Parse(c.bytes, f), krn::msgerr::BadFormat) << c.what;
}

class MessageService : public ::testing::Test {
protected:
    // QMS001.MSG names no component and so gets SYS. OTHER.MSG lies on D: only, which makes a
    // lookup by its bare name depend on the path.
    void SetUp() override {
        m.File("C:\\VYR\\QMS001.MSG", Compiled("0002 E The file cannot be found.\n1002 I %1 of %2 copied.\n"))
            .File("D:\\MSG\\OTHER.MSG", Compiled("component OTH\n0005 W Only on D.\n"))
            .File("C:\\VYR\\BROKEN.MSG", "not a message file")
            .Path("C:\\VYR;D:\\MSG;C:\\")
            .Open();
    }
    brv::test::TestMachine m;
};

// The bare name is also given in lower case, so the lookup must ignore case.
TEST_F(MessageService, FindsTheFileInTheSystemDirectoryAlongThePathOrByName) {
    Rc rc = 1;
    EXPECT_EQ(krn::MessageText(2, {}, "QMS001.MSG", &rc), "SYS0002: The file cannot be found.");
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(krn::MessageText(5, {}, "other.msg", &rc), "OTH0005: Only on D.");
    EXPECT_EQ(rc, 0u);
    EXPECT_EQ(krn::MessageText(5, {}, "D:\\MSG\\OTHER.MSG", &rc), "OTH0005: Only on D.");
    EXPECT_EQ(rc, 0u);
}

// A failed fetch still fills the buffer with a readable text and sets the length, next to its
// error code. The fixture's QMS001.MSG holds messages 2 and 1002 only, so these SYS03xx texts
// cannot come from it.
TEST_F(MessageService, MissingNumbersFilesAndDamagedFilesGetATextThatSaysSo) {
    struct Case {
        std::uint32_t number;
        const char* file;
        Rc rc;
        const char* starts;
    } cases[] = {
        {1234, "QMS001.MSG", krn::msgerr::NotFound, "SYS0317: Message 1234 "},
        {2, "NOSUCH.MSG", krn::msgerr::FileUnreadable, "SYS0318: The message file NOSUCH.MSG "},
        {2, "E:\\NOSUCH\\QMS001.MSG", krn::msgerr::FileUnreadable, "SYS0318: "},
        {2, "BROKEN.MSG", krn::msgerr::BadFormat, "SYS0319: The message file BROKEN.MSG is damaged."},
    };
    for (const auto& c : cases) {
        char buffer[256];
        // Filled with a letter so that the zero found after the text must have been written by the
        // call.
        std::memset(buffer, 'x', sizeof buffer);
        std::uint32_t length = 99;
        EXPECT_EQ(krn::GetMessage(nullptr, 0, buffer, sizeof buffer, c.number, c.file, length), c.rc);
        std::string text(buffer, length);
        EXPECT_TRUE(text.starts_with(c.starts)) << text;
        EXPECT_EQ(buffer[length], '\0');
    }
}

TEST_F(MessageService, TheBufferIsNeverOverrunAndTheLengthIsExact) {
    const char* iv[] = {"THREE", "NINE"};
    const std::string full = "THREE of NINE copied.";
    // The text has 21 characters, and the loop runs from size 1, room for the terminator alone, to
    // size 24.
    for (std::uint32_t size = 1; size <= full.size() + 3; ++size) {
        // Eight guard bytes follow the size that GetMessage is told; they must keep their filling.
        std::vector<char> buffer(size + 8, '#');
        std::uint32_t length = 99;
        Rc rc = krn::GetMessage(iv, 2, buffer.data(), size, 1002, "QMS001.MSG", length);
        // One byte is kept for the terminator. Size 21 therefore holds 20 characters and reports
        // BufferOverflow, while size 22 is the first to hold the full text.
        std::size_t fits = std::min<std::size_t>(full.size(), size - 1);
        EXPECT_EQ(rc, fits < full.size() ? krn::err::BufferOverflow : 0u) << "size " << size;
        EXPECT_EQ(length, fits);
        EXPECT_EQ(std::string(buffer.data(), length), full.substr(0, fits));
        EXPECT_EQ(buffer[length], '\0');
        for (std::size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "written past the buffer";
    }
    // With no buffer at all there is no room even for a terminator; the length must still be set,
    // here from 7 to 0.
    std::uint32_t length = 7;
    EXPECT_EQ(krn::GetMessage(iv, 2, nullptr, 0, 1002, "QMS001.MSG", length), krn::err::BufferOverflow);
    EXPECT_EQ(length, 0u);
}

TEST_F(MessageService, InsertionTextsAreCheckedAndMissingOnesStayVisible) {
    char buffer[128];
    std::uint32_t length = 0;
    const char* one[] = {"ONE"};
    EXPECT_EQ(krn::GetMessage(one, 1, buffer, sizeof buffer, 1002, "QMS001.MSG", length), 0u);
    EXPECT_EQ(std::string(buffer, length), "ONE of %2 copied.");
    // Ten insertion texts are too many: the call answers InsertionCount and puts message SYS0320
    // in the buffer instead of the one asked for.
    const char* ten[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
    EXPECT_EQ(krn::GetMessage(ten, 10, buffer, sizeof buffer, 1002, "QMS001.MSG", length), krn::msgerr::InsertionCount);
    EXPECT_TRUE(std::string(buffer, length).starts_with("SYS0320: "));
    // A null insertion counts as an empty text, unlike a missing one, whose mark stays visible.
    const char* withNull[] = {nullptr, "TWO"};
    EXPECT_EQ(krn::GetMessage(withNull, 2, buffer, sizeof buffer, 1002, "QMS001.MSG", length), 0u);
    EXPECT_EQ(std::string(buffer, length), " of TWO copied.");
}

// The result codes the kernel, the message service, the packer, the unpack utility and the
// installer's transfer and configuration update can report, read from their sources: every
// `Rc` constant, and every `std::uint16_t` constant of the installer's transfer and
// configuration headers (where its result codes are declared). A code added there without a
// text in kit/messages/QMS001.txt fails below.
std::map<std::uint32_t, std::string> ReportedCodes() {
    namespace fs = std::filesystem;
    const fs::path root = BRENVIK_SOURCE_DIR;
    // Matches both a plain number and the form Rc{5}; group 1 is the name and group 2 the value.
    // Values must be decimal literals to be read correctly.
    const std::regex rcConstant(R"(constexpr\s+(?:krn::)?Rc\s+(\w+)\s*=\s*(?:Rc\{)?(\d+))");
    const std::regex u16Constant(R"(constexpr\s+std::uint16_t\s+(\w+)\s*=\s*(\d+))");
    struct Tree {
        const char* dir;
        bool installerHeaders;
    } trees[] = {{"platform/kernel", false}, {"platform/msgfile", false}, {"tools/pack", false},
                 {"tools/unpack", false},    {"install/transfer", true},  {"install/config", true}};
    std::map<std::uint32_t, std::string> codes;
    for (const Tree& t : trees) {
        // Looks at the files directly in each directory and does not go down into subdirectories.
        for (const auto& e : fs::directory_iterator(root / t.dir)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            const std::string text = brv::test::TestMachine::Slurp(e.path().string());
            auto collect = [&](const std::regex& re) {
                // The first constant found for a number keeps its place in the map; emplace
                // ignores later ones. The file and name stored are there for failure messages, and
                // may be one of several places that use the number.
                for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
                    codes.emplace(static_cast<std::uint32_t>(std::stoul((*it)[2])),
                                  std::string(t.dir) + "/" + e.path().filename().string() + " " + (*it)[1].str());
            };
            collect(rcConstant);
            if (t.installerHeaders && ext == ".h") collect(u16Constant);
        }
    }
    return codes;
}

// Every code that can reach a person has a text in the machine's message file, fetched as the
// installer fetches it (by number, without insertion texts).
TEST(SystemMessages, EveryReportedCodeHasAText) {
    const std::map<std::uint32_t, std::string> codes = ReportedCodes();
    // The scan finds the kernel's table and the others' own codes (a guard against a scan
    // that silently finds nothing).
    for (std::uint32_t known : {krn::err::AccessDenied, krn::err::DiskFull, krn::msgerr::BadFormat, pack::err::BadCrc})
        ASSERT_TRUE(codes.count(known)) << "the scan of the sources missed code " << known;
    ASSERT_TRUE(codes.count(194)) << "the scan missed the configuration update's codes";
    ASSERT_TRUE(codes.count(1906)) << "the scan missed the unpack utility's usage code";

    brv::test::TestMachine m;
    m.File("C:\\VYR\\QMS001.MSG", krn::msg::SystemMessageFile()).Open();
    for (const auto& [code, where] : codes) {
        // Starts as an error, so a zero afterwards shows that the fetch succeeded.
        Rc rc = 1;
        const std::string text = krn::MessageText(code, {}, "QMS001.MSG", &rc);
        EXPECT_EQ(rc, 0u) << "no text for " << code << " (" << where << "): " << text;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "SYS%04u: ", code);
        if (code == 0) continue;   // success is information, without a prefix
        // The prefix also proves the message's type, since information and prompts are formatted
        // without one.
        EXPECT_TRUE(text.starts_with(prefix)) << where << ": " << text;
        // Asks for more than ten characters after the prefix, so an empty or token text fails.
        // With the nine characters of "SYS0005: " the whole must be at least 20 long.
        EXPECT_GT(text.size(), std::strlen(prefix) + 10) << where << ": " << text;
        // Nothing fills the marks in this fetch, so a text containing %1 would reach the reader
        // with the mark still in it.
        EXPECT_EQ(text.find('%'), std::string::npos) << where << ": fetched without insertion texts: " << text;
    }
}

}  // namespace
