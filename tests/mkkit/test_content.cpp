// Statement files and the contents made from them.
#include <gtest/gtest.h>

#include <zlib.h>

#include "platform/window/iconfile.h"
#include "tests/mkkit/tempdir.h"
#include "tools/mkkit/content.h"
#include "tools/mkkit/kittext.h"

namespace {

using mkkit::Content;
using mkkit::ContentContext;

// Turns literals into std::string, so that lists of words are compared by their text and not by
// pointer.
std::vector<std::string> W(std::initializer_list<const char*> words) { return {words.begin(), words.end()}; }

TEST(KitText, WordsQuotesAndComments) {
    std::vector<mkkit::Statement> st;
    std::string error;
    ASSERT_TRUE(mkkit::ParseStatements("# heading\n\nlabel \"VYR BRVK \"   # the prefix\r\n"
                                       "file C\\X.EXE  module lx 100 \"@#B:1.0#@A # not a comment\"\n"
                                       "  \tgroup\t\"Two Words\" A B#C\n",
                                       "KIT.txt", st, error))
        << error;
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(st[0].line, 3);
    EXPECT_EQ(st[0].words, W({"label", "VYR BRVK "}));
    EXPECT_EQ(st[1].words, W({"file", "C\\X.EXE", "module", "lx", "100", "@#B:1.0#@A # not a comment"}));
    // A "#" begins a comment only outside quotes and at the start of a word: "B#C" stays one word.
    EXPECT_EQ(st[2].words, W({"group", "Two Words", "A", "B#C"}));
    EXPECT_FALSE(mkkit::ParseStatements("ok\nlabel \"open\n", "KIT.txt", st, error));
    EXPECT_EQ(error, "KIT.txt:2: unclosed quote");
}

TEST(KitText, CountsAndLevels) {
    EXPECT_EQ(mkkit::ParseCount("1457664"), 1457664u);
    EXPECT_FALSE(mkkit::ParseCount(""));
    EXPECT_FALSE(mkkit::ParseCount("12a"));
    EXPECT_FALSE(mkkit::ParseCount("-1"));
    // Eleven digits are refused although the value would fit 64 bits, so a count has an upper
    // limit of its own.
    EXPECT_FALSE(mkkit::ParseCount("12345678901"));
    for (const char* ok : {"2.45", "2.40", "10.1", "0.0"}) EXPECT_TRUE(mkkit::ValidLevel(ok)) << ok;
    for (const char* bad : {"", "2", "2.", ".45", "2.45.0", "a.b", "1234.5", "2,45"})
        EXPECT_FALSE(mkkit::ValidLevel(bad)) << bad;
    EXPECT_EQ(mkkit::LevelDirectory("2.45"), "2_45");
}

class ContentTest : public ::testing::Test {
protected:
    // Runs before each test. ctx points at the kit of the same fixture, so a test may change ctx
    // or the directory without touching the next one. The program directory holds just "kelmora".
    void SetUp() override {
        kit.Add("debug/NOTE.TXT", "one\ntwo\r\nthree");
        ctx.kit = &kit;
        ctx.folder = "debug";
        ctx.level = "2.45";
        ctx.programDir = dir.Path();
        mkkit::test::Spit(dir / "kelmora", "#!/bin/sh\n");
    }
    // A refusal is recorded as a failure but does not stop the test, which goes on with whatever c
    // holds. Refusals that are expected call MakeContent themselves.
    Content Make(std::initializer_list<const char*> words, const char* name = "X") {
        Content c;
        std::string error;
        EXPECT_TRUE(mkkit::MakeContent(W(words), name, ctx, c, error)) << error;
        return c;
    }
    mkkit::test::TempDir dir;
    mkkit::KitFiles kit;
    ContentContext ctx;
};

TEST_F(ContentTest, TextsGetCrLfLineEnds) {
    // A bare LF, a CR LF and a last line without an end all come out as CR LF; an existing CR is
    // not doubled. An empty text stays empty and gets no line end.
    EXPECT_EQ(Make({"text", "NOTE.TXT"}).data, "one\r\ntwo\r\nthree\r\n");
    EXPECT_EQ(mkkit::WithCrLf("a\r\n\nb\n"), "a\r\n\r\nb\r\n");
    EXPECT_EQ(mkkit::WithCrLf(""), "");
}

TEST_F(ContentTest, ModulesCarryTheirDescriptionWithTheLevelAndHaveTheirSize) {
    Content c = Make({"module", "ne", "20000", "@#Brenvik:%L#@VYR Debug Display Driver"}, "GXDD.SYS");
    // The size is that of the whole file, header and description included. "%L" in the description
    // gives way to ctx.level.
    EXPECT_EQ(c.data.size(), 20000u);
    std::string d;
    mkkit::NewHeader h;
    ASSERT_TRUE(mkkit::ReadDescription(c.data, d, h));
    EXPECT_EQ(d, "@#Brenvik:2.45#@VYR Debug Display Driver");
    EXPECT_EQ(h, mkkit::NewHeader::Segmented16);
    EXPECT_FALSE(c.executable);
}

TEST_F(ContentTest, KernelsFollowTheLevelsHeaderAndCarryTheRevision) {
    ctx.level = "2.40";
    // A kernel takes its format from the context, whereas a module names it in its words.
    ctx.kernelHeader = mkkit::NewHeader::Segmented16;
    Content c = Make({"kernel", "65536", "@#Brenvik:%L#@VYR Debug Kernel"}, "VYRKRNLD");
    EXPECT_EQ(c.data.size(), 65536u);
    std::string d;
    mkkit::NewHeader h;
    ASSERT_TRUE(mkkit::ReadDescription(c.data, d, h));
    EXPECT_EQ(d, "@#Brenvik:2.40#@VYR Debug Kernel");
    EXPECT_EQ(h, mkkit::NewHeader::Segmented16);
    // The revision is the level with ".0" after it.
    EXPECT_NE(c.data.find("Internal revision 2.40.0"), std::string::npos);
}

TEST_F(ContentTest, SameNameSameBytesOtherNameOtherBytes) {
    // The name given to MakeContent decides the filling, so the same words give other bytes under
    // another name.
    for (auto kind : {W({"library", "50000"}), W({"help", "30000", "Help"}),
                      W({"data", "10000"}), W({"loader", "9000"}), W({"icon"}), W({"bitmap"}), W({"symbols", "50"})}) {
        Content a, b, c;
        std::string error;
        ASSERT_TRUE(mkkit::MakeContent(kind, "A.X", ctx, a, error)) << kind[0] << ": " << error;
        ASSERT_TRUE(mkkit::MakeContent(kind, "A.X", ctx, b, error));
        ASSERT_TRUE(mkkit::MakeContent(kind, "B.X", ctx, c, error));
        EXPECT_EQ(a.data, b.data) << kind[0];
        EXPECT_NE(a.data, c.data) << kind[0];
        // The number of a symbol map counts symbols, not bytes, and icons and bitmaps take no
        // number.
        if (kind.size() > 1 && kind[0] != "symbols") {
            EXPECT_EQ(a.data.size(), std::stoul(kind[1])) << kind[0];
        }
    }
}

TEST_F(ContentTest, FillerCompressesLessTheMoreOfItIsRandom) {
    auto ratio = [](double share) {
        std::string f = mkkit::FillerBytes("seed", 200000, share);
        EXPECT_EQ(f.size(), 200000u);
        // compressBound gives the room compress2 may need at worst. n passes that room in and
        // comes back as the compressed size.
        uLongf n = compressBound(f.size());
        std::string z(n, '\0');
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(f.data()), f.size(), 9), Z_OK);
        return static_cast<double>(n) / static_cast<double>(f.size());
    };
    double low = ratio(0.2), high = ratio(0.8);
    // Of 200000 bytes with a share of 0.2, about 40000 are random and do not shrink. The factor
    // 0.9 leaves some play: the ratios must reach 0.18 and 0.72.
    EXPECT_GE(low, 0.2 * 0.9);    // the random share cannot be compressed
    EXPECT_GE(high, 0.8 * 0.9);
    EXPECT_LT(high, 1.01);
    EXPECT_LT(low, high - 0.15);
}

TEST_F(ContentTest, PicturesHaveTheirFixedSizes) {
    // signature 6, three 16-bit fields, 16 palette entries, 4-bit pixels, a 1-bit mask for icons
    EXPECT_EQ(Make({"icon"}, "A.ICO").data.size(), 6u + 6 + 64 + 32 * 32 / 2 + 32 * 32 / 8);
    // The sums are 716 bytes for the icon and 2124 for the bitmap, which has no mask.
    EXPECT_EQ(Make({"bitmap"}, "A.BMP").data.size(), 6u + 6 + 64 + 64 * 64 / 2);
}

TEST_F(ContentTest, TheKitsIconsReadAsPicturesInTheWindowSystem) {
    const auto icon = gx::ReadIconPicture(Make({"icon"}, "A.ICO").data);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 32);
    EXPECT_EQ(icon->height, 32);
    // The mask of a made icon hides no pixel.
    for (bool shows : icon->shows) EXPECT_TRUE(shows);
    EXPECT_FALSE(gx::ReadIconPicture(Make({"bitmap"}, "A.BMP").data));   // a bitmap is no icon
}

TEST_F(ContentTest, SymbolMapsAreTextsWithOneLinePerSymbol) {
    std::string s = Make({"symbols", "40"}, "VYR\\DLL\\GXWIN.SYM").data;
    EXPECT_NE(s.find("Symbol map of GXWIN"), std::string::npos);
    std::size_t lines = 0;
    // Stepping one past each hit keeps the search from finding the same one again.
    for (std::size_t at = 0; (at = s.find(" 000", at)) != std::string::npos; ++at) ++lines;
    EXPECT_EQ(lines, 40u + 1);   // and the entry point line
    // The first LF must directly follow a CR.
    EXPECT_EQ(s.find("\n", 0), s.find("\r\n", 0) + 1);
}

TEST_F(ContentTest, ProgramsAreTheBuildsOrMissing) {
    Content c = Make({"program", "kelmora"});
    EXPECT_TRUE(c.executable);
    EXPECT_FALSE(c.missing);
    EXPECT_EQ(c.data, "#!/bin/sh\n");
    // A program that is not in the directory is no error: MakeContent succeeds, sets missing and
    // gives no data, which lets a kit be built without it.
    c = Make({"program", "install"});
    EXPECT_TRUE(c.missing);
    EXPECT_TRUE(c.data.empty());
    c = Make({"help", "BKINSTAL"});
    EXPECT_TRUE(c.missing);
    // Help named without a size is read from the program directory as NAME.HLP, and is missing
    // until that file exists.
    mkkit::test::Spit(dir / "BKINSTAL.HLP", "help library");
    c = Make({"help", "BKINSTAL"});
    EXPECT_FALSE(c.missing);
    EXPECT_EQ(c.data, "help library");
}

TEST_F(ContentTest, BadDescriptionsAreRefused) {
    struct Bad {
        std::vector<std::string> words;
        const char* says;
    };
    // The words "999999999" parse as a count, so that case tests the upper limit on sizes; "lots"
    // tests a size that is no number.
    const Bad bad[] = {
        {W({"sculpture"}), "unknown kind"},
        {W({"text", "MISSING.TXT"}), "no file debug/MISSING.TXT"},
        {W({"text"}), "takes 1 argument"},
        {W({"module", "mz", "100", "d"}), "lx or ne"},
        {W({"module", "lx", "lots", "d"}), "bad size"},
        {W({"module", "lx", "100"}), "takes 3 arguments"},
        {W({"library", "999999999"}), "bad size"},
        {W({"icon", "32"}), "takes 0 arguments"},
    };
    for (const auto& b : bad) {
        Content c;
        std::string error;
        EXPECT_FALSE(mkkit::MakeContent(b.words, "X", ctx, c, error)) << b.says;
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

}  // namespace
