// The help library: source rules, compile errors, the compiled file's checks, text layout,
// and the kit's own library.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "platform/help/layout.h"
#include "platform/help/library.h"
#include "platform/help/links.h"

namespace {

// Reads the kit's help source as raw bytes, so that its line ends and any stray bytes reach the
// parser unchanged. A file that can't be opened gives an empty string and no error, so each caller
// has to check either the text or what it compiles to.
std::string KitSource() {
    std::string path = std::string(BRENVIK_SOURCE_DIR) + "/kit/help/BKINSTAL.txt";
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Parses source that is expected to be good. The check has to be EXPECT, as gtest's ASSERT macros
// can't be used in a function that returns a value. A failed parse therefore doesn't stop the
// test, and callers assert the panel count before they index into the result.
help::Library MustParse(std::string_view source) {
    help::Library lib;
    std::string error;
    EXPECT_TRUE(help::ParseLibrarySource(source, lib, error)) << error;
    return lib;
}

// One source that mixes the text rules. Runs of blanks and tabs shrink to one blank in titles and
// paragraphs, and source lines that follow each other join into one output line. Two empty lines
// count as one, and those at the end of a panel vanish. An indented line continues the item above
// it, while "After the list." starts at the margin and so begins a new paragraph. In the verbatim
// line the tab widens to eight blanks and only the trailing blanks are dropped. A comment line
// leaves no trace.
TEST(HelpSource, ParagraphsItemsAndVerbatimLines) {
    help::Library lib = MustParse(
        "# comment\r\n"
        "\n"
        ".panel 20   Second   panel  \n"
        "Only one line.\n"
        ".panel 10 First\r\n"
        "A paragraph that runs\r\n"
        "   over  three\tlines.\n"
        "\n"
        "\n"
        "- item one\n"
        "  continues here\n"
        "- item two\n"
        "After the list.\n"
        "|  A  |  verbatim\tline   \n"
        "|\n"
        "#  comment in the middle\n"
        "Last paragraph.\n"
        "\n");
    ASSERT_EQ(lib.panels.size(), 2u);
    // The source defines panel 20 before panel 10, so these indexes hold only because the parser
    // sorts.
    EXPECT_EQ(lib.panels[0].number, 10u);   // sorted by number
    EXPECT_EQ(lib.panels[0].title, "First");
    EXPECT_EQ(lib.panels[0].text,
              "A paragraph that runs over three lines.\n"
              "\n"
              "- item one continues here\n"
              "- item two\n"
              "After the list.\n"
              "|  A  |  verbatim        line\n"
              "|\n"
              "Last paragraph.");
    EXPECT_EQ(lib.panels[1].title, "Second panel");
    EXPECT_EQ(lib.panels[1].text, "Only one line.");
    // Find hands out a pointer into the panels vector itself, not a copy, so it is good only while
    // the library lives and its vector is not changed. A number between two existing panels gives
    // null, not the nearest one.
    EXPECT_EQ(lib.Find(20), &lib.panels[1]);
    EXPECT_EQ(lib.Find(15), nullptr);
}

TEST(HelpSource, FaultsNameTheLine) {
    struct Case {
        const char* source;
        const char* line;   // "NAME:LINE:" prefix expected
        const char* what;
    };
    // These strings must outlive the table below, which keeps only their c_str() pointers. The
    // title is one character over the limit, the smallest length that has to fail.
    const std::string longTitle(help::kMaxTitle + 1, 'x');
    const std::string tooLong = ".panel 1 " + longTitle + "\ntext\n";
    const std::string bigText = ".panel 1 T\n" + std::string(help::kMaxPanelText + 10, 'a') + "\n";
    const Case cases[] = {
        {"text first\n.panel 1 T\nx\n", "src:1:", "before the first"},
        {".panel 1 T\nx\n.panel 1 U\ny\n", "src:3:", "defined twice (first on line 1)"},
        {".panel 0 T\nx\n", "src:1:", "outside 1 to 65279"},
        {".panel 65280 T\nx\n", "src:1:", "outside"},
        {".panel 12a T\nx\n", "src:1:", "needs a panel number"},
        {".panel\n", "src:1:", "needs a panel number"},
        {"\n.panel 5\nx\n", "src:2:", "has no title"},
        {".panel 5 T\n# only a comment\n\n.panel 6 U\nx\n", "src:1:", "panel 5 has no text"},
        {".panel 5 T\nx\n.page 6\n", "src:3:", "unknown directive \".page\""},
        {".panel 5 T\nbad \xC3\x28 byte\n", "src:2:", "UTF-8"},
        {".panel 5 T\nbell \x07 here\n", "src:2:", "control character"},
        {".panel 5 T\noverlong \xC0\xAF\n", "src:2:", "UTF-8"},
        {tooLong.c_str(), "src:1:", "longer than 120"},
        {bigText.c_str(), "src:1:", "bytes of text"},
        {"# nothing but comments\n\n", "src:0:", "no panels"},
        {"", "src:0:", "no panels"},
    };
    for (const Case& c : cases) {
        std::string error;
        std::string bytes = help::CompileLibrary(c.source, &error, "src");
        EXPECT_TRUE(bytes.empty()) << c.source;
        // With a start position of 0, rfind can match only at the very beginning, which makes this
        // a "starts with" test. A line number that turns up later in the message doesn't count.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << error;
        EXPECT_NE(error.find(c.what), std::string::npos) << error;
    }
}

TEST(HelpSource, ThePanelLimitIsEnforced) {
    std::string src;
    // Makes 4097 panels, numbered 1 to 4097. Each is valid by itself and its number is far below
    // 65279, so their count is the only thing left to refuse.
    for (std::uint32_t i = 1; i <= help::kMaxPanels + 1; ++i) src += ".panel " + std::to_string(i) + " T\nx\n";
    std::string error;
    EXPECT_TRUE(help::CompileLibrary(src, &error).empty());
    EXPECT_NE(error.find("more than 4096 panels"), std::string::npos) << error;
}

// --- The compiled file -------------------------------------------------------------------

std::uint32_t Get16(const std::string& b, std::size_t at) {
    // Numbers in the file are stored low byte first. The cast to unsigned char comes first because
    // plain char may be signed: a byte of 0xF0 would otherwise widen to 0xFFFFFFF0 and spoil the
    // higher bits.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t Get32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
// Overwrites two bytes in place, low byte first, and never grows the string, so at + 1 must
// already lie inside it. Bits above the low 16 are dropped: 0xFFF0 becomes F0 FF.
void Set16(std::string& b, std::size_t at, std::uint32_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
// The low half goes first, which keeps the byte order Get32 reads: 5000, or 0x1388, is stored as
// 88 13 00 00.
void Set32(std::string& b, std::size_t at, std::uint32_t v) {
    Set16(b, at, v & 0xFFFF);
    Set16(b, at + 2, v >> 16);
}
// Puts a correct checksum back, so that the reader's other checks are what is tested.
void Reseal(std::string& b) {
    // Called with a null buffer, zlib's crc32 returns the starting value for a new checksum.
    uLong crc = crc32(0L, Z_NULL, 0);
    // The sum covers everything from byte 16 on, the entries and the data, and goes into the
    // header at byte 12. The mark and the panel count before it are not covered. The string must
    // hold at least 16 bytes, or the length would wrap round.
    crc = crc32(crc, reinterpret_cast<const Bytef*>(b.data() + 16), static_cast<uInt>(b.size() - 16));
    Set32(b, 12, static_cast<std::uint32_t>(crc));
}

// The tests below patch this library by fixed offsets. Its header takes bytes 0 to 15, the entry
// of panel 7 starts at 16, that of panel 9 at 32, and the entries end at 48. Adding, removing or
// renumbering a panel here means going through those offsets again.
const char kTwoPanels[] = ".panel 7 Seven\nThe seventh.\n.panel 9 Nine\n- one\n|two\n";

TEST(HelpFile, RoundTripKeepsEveryPanel) {
    std::string bytes = help::CompileLibrary(kTwoPanels);
    ASSERT_FALSE(bytes.empty());
    // The length is given because the mark's eighth byte is a zero, at which a string made from
    // the bare literal would end.
    EXPECT_EQ(bytes.substr(0, 8), std::string("BRVHLP1\0", 8));
    EXPECT_EQ(Get32(bytes, 8), 2u);
    help::Library lib;
    std::string error;
    ASSERT_TRUE(help::ReadLibrary(bytes, lib, error)) << error;
    ASSERT_EQ(lib.panels.size(), 2u);
    EXPECT_EQ(lib.panels[0].number, 7u);
    EXPECT_EQ(lib.panels[0].title, "Seven");
    EXPECT_EQ(lib.panels[0].text, "The seventh.");
    EXPECT_EQ(lib.panels[1].text, "- one\n|two");
    // Writing what was just read has to give the same bytes, so the file has one form for a given
    // library and the reader loses nothing on the way.
    EXPECT_EQ(help::WriteLibrary(lib), bytes);
}

// Damages the file one byte at a time, then cuts it at each shorter length, then adds a byte. No
// checksum is put back, so here the reader's checks work together; the tests after this one take
// them singly.
TEST(HelpFile, EveryChangedOrMissingByteIsRefused) {
    const std::string good = help::CompileLibrary(kTwoPanels);
    ASSERT_FALSE(good.empty());
    help::Library lib;
    std::string error;
    for (std::size_t i = 0; i < good.size(); ++i) {
        std::string bad = good;
        // XOR with a value other than zero changes the byte whatever it was, so no round can hand
        // the reader the good file by chance.
        bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        EXPECT_FALSE(help::ReadLibrary(bad, lib, error)) << "byte " << i;
        // A refused file must not leave half a library behind: the panels stay empty even when the
        // fault comes after entries that are in order.
        EXPECT_TRUE(lib.panels.empty());
        EXPECT_FALSE(error.empty());
    }
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(help::ReadLibrary(std::string_view(good).substr(0, n), lib, error)) << n;
    EXPECT_FALSE(help::ReadLibrary(good + "x", lib, error));
}

TEST(HelpFile, EntriesThatPointAnywhereButTheirDataAreRefused) {
    const std::string good = help::CompileLibrary(kTwoPanels);
    // Entry layout: +0 number, +2 title length, +4 title offset, +8 text offset, +12 text length.
    struct Case {
        const char* name;
        void (*change)(std::string&);
        const char* what;
    };
    // The offsets 16 and 32 are the starts of the two entries. A count of 5000 breaks the limit of
    // 4096, while 40 is allowed but would need 16 + 40 * 16 = 656 bytes, more than the file has.
    // For the wrapping text, 60 + 0xFFFFFFF0 comes to 44 in 32 bits, which lies inside the file,
    // so a plain 32-bit sum would let it pass. Giving the second entry number 7 makes it equal to
    // the first, and equal numbers count as out of order too. The byte 0xE2 opens a three-byte
    // character, but an ordinary letter follows it.
    const Case cases[] = {
        {"no panels", [](std::string& b) { Set32(b, 8, 0); }, "panel count"},
        {"too many panels", [](std::string& b) { Set32(b, 8, 5000); }, "panel count"},
        {"count past the file", [](std::string& b) { Set32(b, 8, 40); }, "cut short"},
        {"title offset past the end", [](std::string& b) { Set32(b, 16 + 4, 0xFFFFFFF0u); }, "bad title"},
        {"title inside the header", [](std::string& b) { Set32(b, 16 + 4, 4); }, "bad title"},
        {"text wraps around", [](std::string& b) { Set32(b, 16 + 8, 60); Set32(b, 16 + 12, 0xFFFFFFF0u); }, "bad text"},
        {"empty text", [](std::string& b) { Set32(b, 16 + 12, 0); }, "bad text"},
        {"empty title", [](std::string& b) { Set16(b, 16 + 2, 0); }, "bad title"},
        {"numbers out of order", [](std::string& b) { Set16(b, 32, 7); }, "out of order"},
        {"panel number zero", [](std::string& b) { Set16(b, 16, 0); }, "bad panel number"},
        {"panel number of the help manager", [](std::string& b) { Set16(b, 32, 0xFFF0); }, "bad panel number"},
        {"control character in a title", [](std::string& b) { b[Get32(b, 16 + 4)] = '\x1B'; }, "bad title"},
        {"cut UTF-8 in a text", [](std::string& b) { b[Get32(b, 16 + 8)] = '\xE2'; }, "bad text"},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.change(bad);
        // Has to come after the change: with the old sum the reader could refuse the file for its
        // checksum, and the message looked for below would not appear.
        Reseal(bad);
        help::Library lib;
        std::string error;
        EXPECT_FALSE(help::ReadLibrary(bad, lib, error)) << c.name;
        EXPECT_NE(error.find(c.what), std::string::npos) << c.name << ": " << error;
    }
}

// The count stands outside the checksum: a library whose count says fewer or more panels than
// it holds is refused all the same, the kit's own (16 panels) as well as a small one.
TEST(HelpFile, ACountThatIsNotTheLibrarysOwnIsRefused) {
    for (const std::string& good : {help::CompileLibrary(kTwoPanels), help::CompileLibrary(KitSource())}) {
        ASSERT_FALSE(good.empty());
        const std::uint32_t panels = Get32(good, 8);
        // Goes from 1 to two above the real count and leaves out the real one. For the two-panel
        // library that is 1, 3 and 4.
        for (std::uint32_t count = 1; count <= panels + 2; ++count) {
            if (count == panels) continue;
            std::string bad = good;
            Set32(bad, 8, count);
            help::Library lib;
            std::string error;
            EXPECT_FALSE(help::ReadLibrary(bad, lib, error)) << count << " of " << panels << " panels read as good";
            EXPECT_TRUE(lib.panels.empty());
            // With too low a count the reader expects the data to start where further entries
            // still stand, and calls the file damaged. With too high a count it takes data bytes
            // for entries, and which check fails depends on those bytes, so only the refusal is
            // tested.
            if (count < panels) {
                EXPECT_NE(error.find("damaged"), std::string::npos) << count << ": " << error;
            }
        }
    }
    // The first entry of two, read alone: the second entry lies where the data should start.
    std::string one = help::CompileLibrary(kTwoPanels);
    // One entry would put the start of the data at 16 + 16 = 32, where the entry of panel 9
    // stands. The count lies outside the checksum, so no Reseal is needed.
    Set32(one, 8, 1);
    help::Library lib;
    std::string error;
    EXPECT_FALSE(help::ReadLibrary(one, lib, error));
    EXPECT_EQ(error, "the help library is damaged (panel entry 1 does not match the panel count and data)");
}

// Data that is not where the writer puts it, with a right checksum: titles and texts that
// overlap, leave a gap or leave bytes over are refused, so that what reads writes back the same.
TEST(HelpFile, DataOutOfItsPlaceIsRefused) {
    const std::string good = help::CompileLibrary(kTwoPanels);
    const std::uint32_t firstTitle = Get32(good, 16 + 4);
    struct Case {
        const char* name;
        // Two of the changes capture firstTitle, and a lambda with captures doesn't convert to the
        // plain function pointer used in the table above.
        std::function<void(std::string&)> change;
    };
    // Each change leaves offsets and lengths that lie within the file, so range checks alone would
    // not catch it. Moving the title on by one and shortening it by one keeps its end where it
    // was: the only fault is one byte that belongs to nothing.
    const Case cases[] = {
        {"two entries share a title", [&](std::string& b) { Set32(b, 32 + 4, firstTitle); Set16(b, 32 + 2, Get16(b, 16 + 2)); }},
        {"a title one byte later", [&](std::string& b) { Set32(b, 16 + 4, firstTitle + 1); Set16(b, 16 + 2, Get16(b, 16 + 2) - 1); }},
        {"a text shorter, a byte left over", [](std::string& b) { Set32(b, 16 + 12, Get32(b, 16 + 12) - 1); }},
        {"a byte after the last text", [](std::string& b) { b += 'x'; }},
    };
    for (const Case& c : cases) {
        std::string bad = good;
        c.change(bad);
        Reseal(bad);
        help::Library lib;
        std::string error;
        EXPECT_FALSE(help::ReadLibrary(bad, lib, error)) << c.name;
        EXPECT_NE(error.find("damaged"), std::string::npos) << c.name << ": " << error;
    }
}

// An empty file, one that stops a byte short of the eight-byte mark, and 16 bytes that are long
// enough for a header but start with another mark all get the same message. The last one needs its
// length spelled out because it contains zero bytes.
TEST(HelpFile, OtherFilesAreNotLibraries) {
    help::Library lib;
    std::string error;
    for (std::string_view bytes : {std::string_view(""), std::string_view("BRVHLP1"),
                                   std::string_view("MZ\x90\0\3\0\0\0\4\0\0\0\xFF\xFF\0\0", 16)}) {
        EXPECT_FALSE(help::ReadLibrary(bytes, lib, error));
        EXPECT_EQ(error, "not a help library");
    }
}

// --- Layout -------------------------------------------------------------------------------

TEST(HelpLayout, WrapsParagraphsItemsAndCutsVerbatimLines) {
    auto lines = help::LayoutPanelText(
        "The quick brown fox jumps over the lazy dog.\n"
        "\n"
        "- an item that needs two lines\n"
        "|verbatim text is cut at the width\n"
        "Supercalifragilistic",
        12);
    // At width 12, "The quick brown" would take 15 characters, so the line breaks before "brown".
    // Later lines of an item are indented by two, which leaves ten for text, just enough for "that
    // needs". The verbatim line loses its bar and its 13th character and does not wrap. A word
    // longer than the line is split at the width.
    std::vector<std::string> want = {
        "The quick", "brown fox", "jumps over", "the lazy", "dog.", "",
        "- an item", "  that needs", "  two lines",
        "verbatim tex",
        "Supercalifra", "gilistic",
    };
    EXPECT_EQ(lines, want);
    for (const std::string& l : lines) EXPECT_LE(help::TextChars(l), 12u) << l;
}

TEST(HelpLayout, CountsCharactersNotBytes) {
    // "été à la" is 8 characters but 11 bytes in UTF-8, so it fills the line exactly. A count of
    // bytes would break it too early.
    auto lines = help::LayoutPanelText("\xC3\xA9t\xC3\xA9 \xC3\xA0 la plage", 8);
    std::vector<std::string> want = {"\xC3\xA9t\xC3\xA9 \xC3\xA0 la", "plage"};
    EXPECT_EQ(lines, want);
}

// --- Links ------------------------------------------------------------------------------------

TEST(HelpLinks, ALineSplitsIntoTextAndLinks) {
    std::vector<help::TextRun> runs;
    ASSERT_TRUE(help::SplitLinks("See [[200|window procedures]] and [[3|keys]].", runs));
    // The runs alternate between text and links, with " and " as the third. A link of 0 marks
    // plain text, which can't clash with a real target because panel numbers start at 1.
    ASSERT_EQ(runs.size(), 5u);
    EXPECT_EQ(runs[0].text, "See ");
    EXPECT_EQ(runs[0].link, 0u);
    EXPECT_EQ(runs[1].text, "window procedures");
    EXPECT_EQ(runs[1].link, 200u);
    EXPECT_EQ(runs[3].text, "keys");
    EXPECT_EQ(runs[3].link, 3u);
    EXPECT_EQ(runs[4].text, ".");
    EXPECT_EQ(help::ShownText("[[1|a]][[2|b]] c"), "ab c");
    // A malformed link stays as text for a reader, and says what is wrong.
    std::string why;
    EXPECT_FALSE(help::SplitLinks("a [[x|b]] [[2|c]]", runs, &why));
    EXPECT_NE(why.find("not a panel number"), std::string::npos) << why;
    // The broken link merges with the text on both sides of it into one run, and the good link
    // after it still works. So a false result comes with usable runs, which replace the five from
    // the call before.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "a [[x|b]] ");
    EXPECT_EQ(runs[1].link, 2u);
}

// The first panel links forward to panel 110, which is defined after it, so targets can be checked
// only once the whole source has been read. The brackets stay in the stored text and go through
// the compiled file unchanged; they are taken apart only for display.
TEST(HelpLinks, TheParserChecksEveryLinkAndKeepsItAsWritten) {
    const char* good =
        ".panel 100 Chapter\nGo to [[110|the section]].\n|[[100|back]] here\n"
        ".panel 110 Section\n- an item with [[100|a link]]\n";
    help::Library lib = MustParse(good);
    ASSERT_EQ(lib.panels.size(), 2u);
    EXPECT_EQ(lib.panels[0].text, "Go to [[110|the section]].\n|[[100|back]] here");
    help::Library back;
    std::string error;
    ASSERT_TRUE(help::ReadLibrary(help::WriteLibrary(lib), back, error)) << error;
    EXPECT_EQ(back.panels[1].text, "- an item with [[100|a link]]");

    struct Case {
        const char* source;
        const char* line;
        const char* what;
    };
    const Case cases[] = {
        {".panel 1 T\nsee\n[[7|seven]]\n.panel 2 U\nx\n", "src:3:", "a link to panel 7, which is not in the library"},
        {".panel 1 T\nx\n.panel 2 U\n- [[1|one]] and [[9|nine]]\n", "src:4:", "panel 9, which is not"},
        {".panel 1 T\nbroken [[1|one\n", "src:2:", "without its \"]]\""},
        {".panel 1 T\nbroken [[1|one [[1|x]]\n", "src:2:", "without its"},
        {".panel 1 T\nno bar [[1 one]]\n", "src:2:", "without \"|\""},
        {".panel 1 T\nempty [[1| ]]\n", "src:2:", "without text to show"},
        {".panel 1 T\nzero [[0|z]]\n", "src:2:", "not a panel number"},
        {".panel 1 T\nbig [[70000|z]]\n", "src:2:", "not a panel number"},
        {".panel 1 T\ntwo bars [[1|a|b]]\n", "src:2:", "second \"|\""},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_TRUE(help::CompileLibrary(c.source, &err, "src").empty()) << c.source;
        EXPECT_EQ(err.rfind(c.line, 0), 0u) << err;
        EXPECT_NE(err.find(c.what), std::string::npos) << err;
    }
}

TEST(HelpLinks, LayoutShowsLinkTextAndPlacesEveryLink) {
    help::LaidOutPanel p = help::LayoutPanel("Read [[20|the long story]] now.\n|[[30|x]] y", 12);
    // The targets are listed once for the panel, in order of appearance. A span's link is an index
    // into this list and not a panel number: 0 stands for panel 20 and 1 for panel 30.
    ASSERT_EQ(p.links, (std::vector<std::uint32_t>{20, 30}));
    ASSERT_EQ(p.lines.size(), 4u);
    EXPECT_EQ(p.lines[0].text, "Read the");
    EXPECT_EQ(p.lines[1].text, "long story");
    EXPECT_EQ(p.lines[2].text, "now.");
    EXPECT_EQ(p.lines[3].text, "x y");
    // The link wrapped over two lines has a span on each; blanks inside it belong to it.
    ASSERT_EQ(p.lines[0].links.size(), 1u);
    // Columns count from 0 in the text as shown, after the brackets and numbers are gone: "Read "
    // takes columns 0 to 4, so the link starts at 5.
    EXPECT_EQ(p.lines[0].links[0].column, 5);
    EXPECT_EQ(p.lines[0].links[0].chars, 3);
    EXPECT_EQ(p.lines[0].links[0].link, 0u);
    ASSERT_EQ(p.lines[1].links.size(), 1u);
    EXPECT_EQ(p.lines[1].links[0].column, 0);
    EXPECT_EQ(p.lines[1].links[0].chars, 10);
    EXPECT_TRUE(p.lines[2].links.empty());
    ASSERT_EQ(p.lines[3].links.size(), 1u);
    EXPECT_EQ(p.lines[3].links[0].link, 1u);
    EXPECT_EQ(p.lines[3].links[0].chars, 1);
    EXPECT_EQ(help::SpanText(p.lines[0], p.lines[0].links[0]), "the");
    EXPECT_EQ(help::SpanText(p.lines[1], p.lines[1].links[0]), "long story");
    EXPECT_EQ(help::LineOfLink(p, 1), 3);
    EXPECT_EQ(help::LineOfLink(p, 7), 0);
    // Plain text is taken as it stands.
    help::LaidOutPanel plain = help::LayoutPanel("[[1|a]]", 20, false);
    EXPECT_EQ(plain.lines[0].text, "[[1|a]]");
    EXPECT_TRUE(plain.links.empty());
}

// --- The kit's library ----------------------------------------------------------------------

TEST(KitHelp, HasEveryPanelTheInstallerNames) {
    const std::string source = KitSource();
    ASSERT_FALSE(source.empty()) << "kit/help/BKINSTAL.txt not found";
    std::string error;
    std::string bytes = help::CompileLibrary(source, &error, "BKINSTAL.txt");
    ASSERT_FALSE(bytes.empty()) << error;
    help::Library lib;
    ASSERT_TRUE(help::ReadLibrary(bytes, lib, error)) << error;
    // Six numbers here and ten from the loop, 2110 to 2200 in tens, make the kit's 16 panels.
    std::set<std::uint32_t> want = {2100, 3100, 4100, 5100, 6100, 7000};
    for (std::uint32_t p = 2110; p <= 2200; p += 10) want.insert(p);
    std::set<std::uint32_t> have;
    for (const help::Panel& p : lib.panels) {
        have.insert(p.number);
        EXPECT_GT(p.text.size(), 40u) << p.number;
    }
    // The sets must be equal, so a panel too many fails as well as a missing one. Whoever adds a
    // panel to the kit's source has to add its number here.
    EXPECT_EQ(have, want);
    // The keys panel names the keys the installer reacts to.
    const help::Panel* keys = lib.Find(7000);
    ASSERT_NE(keys, nullptr);
    for (const char* k : {"Space", "Tab", "F1", "F3", "Esc"}) EXPECT_NE(keys->text.find(k), std::string::npos) << k;
}

}  // namespace
