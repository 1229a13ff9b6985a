// Executable headers of the kit's module files, read back field by field at the offsets a
// level check reads them.
#include <gtest/gtest.h>

#include "tools/mkkit/exehdr.h"

namespace {

using mkkit::NewHeader;

// Builds module files from an ExeImage with BuildExecutable and checks the bytes twice: by hand at
// fixed offsets, and through ReadDescription, which must give back the same description and header
// kind. The parameterized test goes from the MZ header to the new header and on to the description
// table, with U32 reading the little-endian offsets on the way. The remaining tests cover the
// limits: the minimum size, the longest description, and input the reader must refuse.
std::uint32_t U32(const std::string& b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}

struct Case {
    const char* name;
    NewHeader header;
    const char* description;
    const char* revision;
};

// googletest finds this by argument-dependent lookup, so a failing case is shown by its name and
// not as a dump of the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ExeHeader : public ::testing::TestWithParam<Case> {};

TEST_P(ExeHeader, ReadsBackAtTheFixedOffsets) {
    const Case& c = GetParam();
    mkkit::ExeImage img;
    img.header = c.header;
    img.description = c.description;
    img.revision = c.revision;
    img.body = "body text";
    std::string b, error;
    ASSERT_TRUE(mkkit::BuildExecutable(img, b, error)) << error;

    ASSERT_GE(b.size(), 1024u);
    EXPECT_EQ(b.substr(0, 2), "MZ");
    ASSERT_EQ(U32(b, 0x3C), 0x80u);
    const std::size_t nh = 0x80;
    // 196 bytes is the LX header, the longer of the two kinds, so this bound also covers the table
    // offset reads below; the farther one ends at 0x8C.
    ASSERT_GE(b.size(), nh + 196);
    std::uint32_t table = 0;
    if (c.header == NewHeader::Linear32) {
        EXPECT_EQ(b.substr(nh, 2), "LX");
        table = U32(b, nh + 0x88);
    } else {
        EXPECT_EQ(b.substr(nh, 2), "NE");
        table = U32(b, nh + 0x2C);
    }
    std::string desc = c.description;
    // Lowest place where the revision text may start: 0x200 without a description table, otherwise
    // the first byte behind the table. For the 26 characters of LinearKernel the length byte is at
    // 0x200, the text at 0x201 to 0x21A and three zeros at 0x21B to 0x21D, so this becomes 0x200 +
    // 4 + 26 = 0x21E.
    std::size_t after = 0x200;
    if (desc.empty()) {
        EXPECT_EQ(table, 0u);
    } else {
        ASSERT_EQ(table, 0x200u);
        std::size_t n = static_cast<unsigned char>(b[table]);
        ASSERT_EQ(n, desc.size());
        EXPECT_EQ(b.substr(table + 1, n), desc);
        // ordinal 0, then the zero length byte that ends the table
        EXPECT_EQ(b[table + 1 + n], '\0');
        EXPECT_EQ(b[table + 2 + n], '\0');
        EXPECT_EQ(b[table + 3 + n], '\0');
        after = table + 4 + n;
    }
    std::string rev = c.revision;
    if (!rev.empty()) {
        std::size_t at = b.find("Internal revision " + rev + ".0");
        ASSERT_NE(at, std::string::npos);
        EXPECT_GE(at, after);
    } else {
        EXPECT_EQ(b.find("Internal revision"), std::string::npos);
    }
    EXPECT_NE(b.find("body text"), std::string::npos);

    std::string readBack;
    NewHeader h;
    // Reading must succeed for LinearNoTable too: a missing description is an empty string, not a
    // refusal.
    ASSERT_TRUE(mkkit::ReadDescription(b, readBack, h));
    EXPECT_EQ(readBack, desc);
    EXPECT_EQ(h, c.header);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ExeHeader,
    ::testing::Values(Case{"LinearKernel", NewHeader::Linear32, "@#Brenvik:2.45#@VYR Kernel", "2.45"},
                      Case{"SegmentedKernel", NewHeader::Segmented16, "@#Brenvik:2.40#@VYR Debug Kernel", "2.40"},
                      Case{"LinearNoTable", NewHeader::Linear32, "", "10.45"},
                      Case{"SegmentedModule", NewHeader::Segmented16, "@#Brenvik:2.1#@Brenvik make", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExeHeader, SizeIsTheMinimumAskedFor) {
    mkkit::ExeImage img;
    img.description = "@#Brenvik:2.1#@Sample";
    img.minSize = 30000;
    std::string b, error;
    ASSERT_TRUE(mkkit::BuildExecutable(img, b, error));
    EXPECT_EQ(b.size(), 30000u);
    // minSize is still 30000 here, so a body that exceeds it must neither be cut nor padded.
    img.body = std::string(40000, 'x');
    ASSERT_TRUE(mkkit::BuildExecutable(img, b, error));
    EXPECT_EQ(b.size(), mkkit::ExecutableBodyOffset(img) + 40000);
    EXPECT_EQ(b.substr(mkkit::ExecutableBodyOffset(img), 3), "xxx");
}

TEST(ExeHeader, DescriptionLongerThanTheLengthByteIsRefused) {
    mkkit::ExeImage img;
    std::string b, error;
    // 255 is the largest value the single length byte can hold; 256 would wrap to 0.
    img.description = std::string(255, 'd');
    EXPECT_TRUE(mkkit::BuildExecutable(img, b, error));
    img.description = std::string(256, 'd');
    EXPECT_FALSE(mkkit::BuildExecutable(img, b, error));
    EXPECT_FALSE(error.empty());
    // The explicit length keeps the zero byte and the b; built from a plain C string the
    // description would be just "a" and pass.
    img.description = std::string("a\0b", 3);
    EXPECT_FALSE(mkkit::BuildExecutable(img, b, error));
}

TEST(ExeHeader, ReaderRefusesWhatIsNoExecutable) {
    std::string d;
    NewHeader h;
    EXPECT_FALSE(mkkit::ReadDescription("", d, h));
    EXPECT_FALSE(mkkit::ReadDescription(std::string(1024, 'x'), d, h));
    std::string noNew(1024, '\0');
    noNew[0] = 'M';
    noNew[1] = 'Z';
    noNew[0x3C] = static_cast<char>(0xF0);
    // Together the two bytes give 0xFFF0 = 65520 in a file of 1024 bytes.
    noNew[0x3D] = static_cast<char>(0xFF);   // new header far beyond the file
    EXPECT_FALSE(mkkit::ReadDescription(noNew, d, h));
    mkkit::ExeImage img;
    img.description = "@#Brenvik:2.45#@VYR Kernel";
    std::string b, error;
    ASSERT_TRUE(mkkit::BuildExecutable(img, b, error));
    // The cut keeps the length byte, which says 26, and only four characters of the text.
    EXPECT_FALSE(mkkit::ReadDescription(std::string_view(b).substr(0, 0x200 + 5), d, h));   // cut in the table
}

}  // namespace
