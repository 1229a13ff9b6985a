// The unpack utility's output as the installer reads it: lines, their kinds, error numbers and
// the file a progress line names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "install/transfer/unpackline.h"

namespace {

struct LineCase {
    const char* line;
    UnpackLine kind;
};

TEST(UnpackLines, AreClassifiedByTheirFirstCharacters) {
    const LineCase cases[] = {
        {"-C:\\BRENVK21\\C\\SAMPLES\\HELLO.C", UnpackLine::Progress},
        {"- odd", UnpackLine::Progress},               // "-" is tested first
        {" 3 file(s) written.", UnpackLine::End},
        {" :", UnpackLine::End},                        // a blank before the colon test
        {"A:\\SAMPLES\\HELLO.C", UnpackLine::Information},
        {"C:", UnpackLine::Information},
        {"SYS0032: The process cannot access the file", UnpackLine::Error},
        {"SYS0112: There is not enough space on the disk.", UnpackLine::Error},
        {"", UnpackLine::Error},
        {"x", UnpackLine::Error},
    };
    // The line is printed between quotes on a mismatch, so a case that differs by a leading blank
    // can be told from its neighbours.
    for (const LineCase& c : cases) EXPECT_EQ(ClassifyUnpackLine(c.line), c.kind) << '"' << c.line << '"';
}

// The number is read from indexes 3 to 6, right behind the three-letter prefix: "SYS0032" gives
// "0032", which is 32. Text too short to reach that field gives 0, the same answer as a field
// without digits.
TEST(UnpackLines, ErrorNumbersAreCharactersFourToSeven) {
    EXPECT_EQ(UnpackErrorNumber("SYS0032: The process cannot access the file"), 32);
    EXPECT_EQ(UnpackErrorNumber("SYS0112"), 112);
    EXPECT_EQ(UnpackErrorNumber("SYS1234567"), 1234);   // only four digits
    EXPECT_EQ(UnpackErrorNumber("SYS  23"), 23);         // leading blanks allowed
    EXPECT_EQ(UnpackErrorNumber("SYS12x4"), 12);          // digits up to the first other character
    EXPECT_EQ(UnpackErrorNumber("SYSabcd"), 0);
    EXPECT_EQ(UnpackErrorNumber("SY"), 0);
}

TEST(UnpackLines, AProgressLineNamesItsFileAndPath) {
    // A writable array is needed because ProgressFileName changes the line itself. The path is
    // checked first, while the name is still in lower case; swapping the two calls would make that
    // comparison fail.
    char line[UnpackLineSize] = "-C:\\BRENVK21\\C\\SAMPLES\\hello.c";
    EXPECT_STREQ(ProgressFilePath(line), "C:\\BRENVK21\\C\\SAMPLES\\hello.c");
    EXPECT_STREQ(ProgressFileName(line), "HELLO.C");
    EXPECT_STREQ(line, "-C:\\BRENVK21\\C\\SAMPLES\\HELLO.C");   // upper-cased in place
    char bare[UnpackLineSize] = "-nothing";
    EXPECT_EQ(ProgressFileName(bare), nullptr);
    EXPECT_EQ(ProgressFilePath(bare), nullptr);
}

// Feeds the reader one byte at a time, as a pipe might deliver them. The reader's buffer serves
// line after line, so a finished line is copied out before the next byte goes in. Text still
// waiting for its end is dropped.
std::vector<std::string> Lines(const std::string& bytes) {
    UnpackLineReader reader;
    std::vector<std::string> lines;
    for (char c : bytes)
        if (reader.Take(c)) lines.push_back(reader.line);
    return lines;
}

TEST(UnpackLines, ACarriageReturnEndsALineAndLineFeedsAreSkipped) {
    EXPECT_EQ(Lines("A:\\X\r\n-C:\\T\\X\r\n 1 file(s) written.\r\n"),
              (std::vector<std::string>{"A:\\X", "-C:\\T\\X", " 1 file(s) written."}));
    // A line feed does not separate lines, so both words run together until the carriage return.
    EXPECT_EQ(Lines("one\ntwo\r"), (std::vector<std::string>{"onetwo"}));
    EXPECT_EQ(Lines("no end yet"), std::vector<std::string>{});
}

TEST(UnpackLines, AnOverlongLineIsCutToTheBuffer) {
    // The surplus up to the carriage return must be thrown away, not carried over, or the second
    // line would begin with left-over x characters. One byte of the buffer is kept for the
    // terminating zero, hence the size minus one.
    std::vector<std::string> lines = Lines(std::string(1000, 'x') + "\rnext\r");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::string(UnpackLineSize - 1, 'x'));
    EXPECT_EQ(lines[1], "next");
}

}  // namespace
