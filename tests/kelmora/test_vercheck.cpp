// Reading module descriptions and internal revisions, and the retail/debug level check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelmora/kelmora.h"
#include "tests/kelmora/exeimage.h"
#include "tests/kelmora/support.h"
#include "tests/support/testmachine.h"

using brv::test::TestMachine;
using kelmtest::ExeLayout;
using kelmtest::Kind;
using kelmtest::MakeExe;

namespace {

// Starts from the default layout and sets the description alone. Tests that need an odd image
// change further fields of the result before they pass it to MakeExe.
ExeLayout Linear(std::string description) {
    ExeLayout s;
    s.description = std::move(description);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Signature parsing

struct SignatureCase {
    // The text handed to the parser, which looks for a signature of the form
    // @#vendor:major.minor#@ anywhere in it.
    const char* description;
    BOOL ok;
    std::uint32_t major, minor;
    // Null where parsing fails, which tells the loop to expect a null pointer; an empty string
    // means a signature with an empty vendor.
    const char* vendor;
};

// Text between the colon and the first digit is skipped, so 'Rev 3.10' gives 3 and 10. A missing
// minor counts as 0, as in 'Maker:7'. On failure both numbers become 0 and the vendor pointer
// becomes null, so callers do not see old values.
TEST(KelmoraSignature, ParsesVendorMajorAndMinor) {
    const SignatureCase cases[] = {
        {"@#Maker:2.45#@VYR Kernel", TRUE, 2, 45, "Maker"},
        {"Kernel @#Maker:7#@ retail", TRUE, 7, 0, "Maker"},
        {"@#Maker:Rev 3.10#@", TRUE, 3, 10, "Maker"},
        {"@#M:2. +7#@", TRUE, 2, 7, "M"},               // blanks and a sign before the minor
        {"@#M:.5#@", TRUE, 0, 5, "M"},                  // no digit before the dot
        {"@#M:2.45x9#@", TRUE, 2, 45, "M"},             // the minor stops at the first non-digit
        {"@#:1.2#@", TRUE, 1, 2, ""},                   // empty vendor
        {"@#M:99999999999.1#@", TRUE, 0xFFFFFFFF, 1, "M"},   // held at 32 bits
        {"@#Maker:2.45 no end", FALSE, 0, 0, nullptr},
        {"@#Maker 2.45#@", FALSE, 0, 0, nullptr},       // no colon
        {"@#Maker#@ a:1.2", FALSE, 0, 0, nullptr},      // the colon is outside the signature
        {"#@Maker:2.45@#", FALSE, 0, 0, nullptr},
        {"", FALSE, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // The parser takes a pointer to writable characters, so each description is copied out of
        // its literal first.
        char text[256];
        std::snprintf(text, sizeof text, "%s", c.description);
        // No case expects 99, and the vendor pointer starts out non-null, so a result that the
        // parser failed to set would show up on the failing cases too.
        std::uint32_t major = 99, minor = 99;
        char* vendor = text;
        EXPECT_EQ(GetVerFromDescr(text, &major, &minor, &vendor), c.ok);
        EXPECT_EQ(major, c.major);
        EXPECT_EQ(minor, c.minor);
        if (c.vendor) {
            ASSERT_NE(vendor, nullptr);
            EXPECT_STREQ(vendor, c.vendor);
        } else {
            EXPECT_EQ(vendor, nullptr);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Description reader

class KelmoraFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The level check reads its drive, source and verbose settings from globals, so a value
        // left by an earlier test would change what it finds.
        kelmtest::ResetRun();
        // Media are part of machine.ini, so they are there before it is written.
        m.Medium("DEBUG2", "VYR DEBUG 2").Medium("OLD2", "VYR DEBUG 2").Medium("BARE", "VYR DEBUG 2");
        m.Open();
    }
    void TearDown() override { kelmtest::ResetRun(); }
    TestMachine m;
};

TEST_F(KelmoraFiles, DescriptionFromBothHeaderKinds) {
    ExeLayout segmented = Linear("@#Brenvik:2.40#@VYR Debug Kernel");
    segmented.kind = Kind::Segmented;
    ExeLayout far = Linear("far table");
    // Puts the header at 0x400 and the names table at 0x1000, well away from the start of the
    // file, so that the reader has to follow the offsets stored in the image.
    far.newHeader = 0x400;
    far.table = 0x1000;
    m.File("C:\\LX", MakeExe(Linear("@#Brenvik:2.45#@VYR Kernel"))).File("C:\\NE", MakeExe(segmented)).File("C:\\FAR", MakeExe(far));

    const std::pair<const char*, const char*> cases[] = {
        {"C:\\LX", "@#Brenvik:2.45#@VYR Kernel"},
        {"C:\\NE", "@#Brenvik:2.40#@VYR Debug Kernel"},
        {"C:\\FAR", "far table"},
    };
    for (const auto& [file, expected] : cases) {
        // Filled beforehand so that a reader that returns 0 without writing the description is
        // noticed.
        char descr[KELM_DESCRSIZE] = "stale";
        EXPECT_EQ(GetDescription(descr, file), 0u) << file;
        EXPECT_STREQ(descr, expected) << file;
    }
}

// Separates three outcomes. A file without the 'MZ' mark gives 0 and an empty description, an 'MZ'
// file whose description cannot be reached gives 1, and a file that cannot be opened gives the
// system's error code. The buffer ends up empty in each of them.
TEST_F(KelmoraFiles, DescriptionOfUnsuitableFiles) {
    ExeLayout noTable = Linear("x");
    noTable.namesTable = false;
    ExeLayout other = Linear("x");
    other.kind = Kind::OtherHeader;
    std::string whole = MakeExe(Linear("@#Brenvik:2.45#@VYR Kernel"));
    ExeLayout headerPastEnd = Linear("x");
    // The image points to a header at 65536 but is cut to 2048 bytes, so the offset leads past the
    // end of the file.
    headerPastEnd.newHeader = 0x10000;
    std::string pastEnd = MakeExe(headerPastEnd).substr(0, 2048);
    ExeLayout tablePastEnd = Linear("x");
    // Here the header survives the cut to 1024 bytes, and it is the names table at 0x100000 that
    // lies past the end.
    tablePastEnd.table = 0x100000;
    std::string tableGone = MakeExe(tablePastEnd).substr(0, 1024);

    // The text file contains a well-formed signature, yet its expected description is empty:
    // without the 'MZ' mark the contents are not looked at. The header cut covers 0x80 + 0x60 =
    // 0xE0 bytes, while the field at 0x88 of the header would lie at 0x108.
    m.File("C:\\TEXT.TXT", "just a text file, @#Maker:2.45#@")
        .File("C:\\EMPTY", "")
        .File("C:\\NOTABLE", MakeExe(noTable))
        .File("C:\\OTHER", MakeExe(other))
        .File("C:\\SHORTMZ", "MZ and no more")
        .File("C:\\CUTDESCR", whole.substr(0, 0x200 + 10))       // the description is cut off
        .File("C:\\CUTHDR", whole.substr(0, 0x80 + 0x60))         // the header ends before 0x88
        .File("C:\\HDRGONE", pastEnd)
        .File("C:\\TBLGONE", tableGone);

    const std::pair<const char*, std::uint32_t> cases[] = {
        {"C:\\TEXT.TXT", 0},   // no "MZ": an empty description, no error
        {"C:\\EMPTY", 0},
        {"C:\\NOTABLE", 1},
        {"C:\\OTHER", 1},
        {"C:\\SHORTMZ", 1},
        {"C:\\CUTDESCR", 1},
        {"C:\\CUTHDR", 1},
        {"C:\\HDRGONE", 1},
        {"C:\\TBLGONE", 1},
        {"C:\\MISSING", krn::err::FileNotFound},
        {"C:\\NODIR\\FILE", krn::err::PathNotFound},
    };
    for (const auto& [file, rc] : cases) {
        char descr[KELM_DESCRSIZE] = "stale";
        EXPECT_EQ(GetDescription(descr, file), rc) << file;
        EXPECT_STREQ(descr, "") << file;
    }
}

TEST_F(KelmoraFiles, LongestDescription) {
    // The name tables of these executable formats store a length in one byte, so 255 characters is
    // the longest description there can be. The buffer needs room for those and the terminator.
    std::string text(255, 'd');
    // The signature is 16 characters long and replaces 16, so the length stays at 255.
    text.replace(0, 16, "@#Brenvik:9.99#@");
    m.File("C:\\LONG", MakeExe(Linear(text)));
    char descr[KELM_DESCRSIZE];
    ASSERT_EQ(GetDescription(descr, "C:\\LONG"), 0u);
    EXPECT_EQ(std::string(descr), text);
}

// ---------------------------------------------------------------------------------------------
// Revision search

std::string Revision(const std::string& bytes, TestMachine& m, BOOL& found) {
    // Each call overwrites the same file, so the cases of a test do not pile up on the drive.
    m.File("C:\\REV", bytes);
    // A search that fails has to clear the buffer; otherwise this text would come back and the
    // tests that expect an empty revision would fail.
    char rev[KELM_VERSIONSIZE] = "stale";
    found = GetRevision(rev, "C:\\REV");
    return rev;
}

// The file is read in chunks, so a match may begin in one chunk and end in the next. The marker
// with its separator takes 18 characters and the revision 5: at offset 1010 the marker crosses
// 1024, and at 1004 the revision starts at 1022 and is itself cut.
TEST_F(KelmoraFiles, RevisionFoundAcrossChunkBoundaries) {
    // Around the first boundary (1024) and the second (the first chunk and one full refill),
    // the marker and the revision behind it cut at every position.
    std::vector<std::size_t> offsets;
    for (std::size_t o = 990; o <= 1030; ++o) offsets.push_back(o);
    for (std::size_t o = 1990; o <= 2040; ++o) offsets.push_back(o);
    // The very start of the file, where no bytes come before the marker.
    offsets.push_back(0);
    // Far enough in that the search has to refill its buffer several times before it reaches the
    // marker.
    offsets.push_back(5000);
    for (std::size_t offset : offsets) {
        BOOL found = FALSE;
        // The filler continues after the text up to 6000 bytes, so the end of the file plays no
        // part here; the next test covers that.
        std::string rev = Revision(kelmtest::WithTextAt(6000, offset, "Internal revision 10.45 end"), m, found);
        EXPECT_TRUE(found) << "offset " << offset;
        EXPECT_EQ(rev, "10.45") << "offset " << offset;
    }
}

TEST_F(KelmoraFiles, RevisionCaseAndUpperCaseI) {
    struct Case {
        const char* text;
        BOOL found;
        const char* rev;
    } cases[] = {
        {"Internal revision 2.45, build", TRUE, "2.45,"},   // five characters, comma included
        {"INTERNAL REVISION 2.45.0", TRUE, "2.45."},
        {"IntERnal ReViSiOn:3.001", TRUE, "3.001"},          // any separating character
        {"IInternal revision 7.10 ", TRUE, "7.10 "},
        {"internal revision 2.45.0", FALSE, ""},            // the search starts at an upper-case I
        {"iNTERNAL REVISION 2.45.0", FALSE, ""},
        {"Internal revisio 2.45.0", FALSE, ""},
        {"Internal revision 2.4", FALSE, ""},               // the file ends inside the revision
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Neither TRUE nor FALSE, so the comparison shows that the search really gives one of the
        // two.
        BOOL found = 2;
        // At the very end of the file, so that nothing behind it can complete a short match.
        std::string bytes = std::string(300, '.') + c.text;
        std::string rev = Revision(bytes, m, found);
        EXPECT_EQ(found, c.found);
        EXPECT_EQ(rev, c.rev);
    }
}

TEST_F(KelmoraFiles, RevisionOfEmptyAndMissingFiles) {
    BOOL found = TRUE;
    Revision("", m, found);
    EXPECT_FALSE(found);
    char rev[KELM_VERSIONSIZE] = "stale";
    // A file that cannot be opened looks the same to the caller as one without a marker: FALSE and
    // an empty text, with no error code.
    EXPECT_FALSE(GetRevision(rev, "C:\\NOSUCH"));
    EXPECT_STREQ(rev, "");
}

// ---------------------------------------------------------------------------------------------
// Version texts

TEST_F(KelmoraFiles, VersionTextsAndTheirMessages) {
    ExeLayout revisionOnly = Linear("");
    // Without a names table the description cannot be read, which is the case where GetVersion
    // goes on to search the file for a revision.
    revisionOnly.namesTable = false;
    revisionOnly.body = "Internal revision 10.45";
    // Copied while the names table is already off, so this image fails in the description and then
    // in the revision search as well.
    ExeLayout neither = revisionOnly;
    neither.body = "nothing here";
    // The signature texts test the length limit: '12345.678' has nine characters and is accepted,
    // '12345.6789' has ten and is refused instead of being shortened to a wrong level.
    m.File("C:\\SIG", MakeExe(Linear("@#Brenvik:2.45#@VYR Kernel")))
        .File("C:\\NINE", MakeExe(Linear("@#Brenvik:12345.678#@")))
        .File("C:\\TEN", MakeExe(Linear("@#Brenvik:12345.6789#@")))
        .File("C:\\REVONLY", MakeExe(revisionOnly))
        .File("C:\\NEITHER", MakeExe(neither))
        .File("C:\\BADSIG", MakeExe(Linear("@#Brenvik 2.45#@")))
        .File("C:\\TEXT", "Internal revision 2.45 in a text file");

    struct Case {
        const char* file;
        bool ok;
        const char* version;
        std::vector<std::string> lines;
    } cases[] = {
        {"C:\\SIG", true, "2.45", {}},
        {"C:\\NINE", true, "12345.678", {}},
        {"C:\\TEN", false, "", {"Error: C:\\TEN does not contain a valid version in its description field.", ""}},
        {"C:\\REVONLY", true, "10.45", {}},
        {"C:\\NEITHER", false, "", {"Error: C:\\NEITHER does not contain a description field.", ""}},
        {"C:\\BADSIG", false, "", {"Error: C:\\BADSIG does not contain a valid version in its description field.", ""}},
        {"C:\\TEXT", false, "", {"Error: C:\\TEXT does not contain a valid version in its description field.", ""}},
        {"C:\\GONE", false, "", {"Error: File C:\\GONE does not exist.", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // On failure the text has to be cleared, because the callers compare levels or build a
        // directory name from it.
        char version[KELM_VERSIONSIZE] = "stale";
        kelmtest::StartCapture();
        std::uint32_t rc = GetVersion(c.file, version);
        std::vector<std::string> lines = kelmtest::Lines(kelmtest::EndCapture());
        // Callers need to know zero from non-zero alone, so the exact error code is left open.
        EXPECT_EQ(rc == 0, c.ok);
        EXPECT_STREQ(version, c.version);
        // A version that is found prints nothing; each failure prints one message followed by a
        // blank line.
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(KelmoraFiles, MessageWithAnOverlongFileNameIsCut) {
    // The name has 253 characters, so the message around it does not fit its buffer.
    std::string name = "C:\\" + std::string(250, 'N');
    char version[KELM_VERSIONSIZE];
    kelmtest::StartCapture();
    EXPECT_NE(GetVersion(name.c_str(), version), 0u);
    std::vector<std::string> lines = kelmtest::Lines(kelmtest::EndCapture());
    ASSERT_FALSE(lines.empty());
    // One place of the buffer goes to the terminator. The cut takes the end of the message away,
    // and its beginning with the start of the file name stays readable.
    EXPECT_EQ(lines[0].size(), KELM_MESSAGESIZE - 1);
    EXPECT_EQ(lines[0].rfind("Error: File C:\\NNN", 0), 0u);
}

// ---------------------------------------------------------------------------------------------
// The level check

class KelmoraLevels : public KelmoraFiles {
protected:
    // Hidden and system, as a kernel is on an install drive, so the check has to be able to read a
    // file with these attributes.
    void Retail(const std::string& bytes) { m.File("C:\\VYRKRNL", bytes, krn::attr::Hidden | krn::attr::System); }
    // CheckVersion takes no arguments: it works from the drive letter, the source directory and
    // the two flags, which a test sets first. The lines it prints are returned and its verdict
    // goes into ok.
    std::vector<std::string> Check(BOOL& ok) {
        kelmtest::StartCapture();
        ok = CheckVersion();
        return kelmtest::Lines(kelmtest::EndCapture());
    }
};

// With diskettes the two levels are compared directly, since there is no subdirectory to choose by
// level. Both kinds of executable can hold the debug kernel: the 2.40 one is segmented and is
// refused for its level, not for its format.
TEST_F(KelmoraLevels, DisketteSourceComparesBothLevels) {
    ExeLayout debug240 = Linear("@#Brenvik:2.40#@VYR Debug Kernel");
    debug240.kind = Kind::Segmented;
    m.File("DEBUG2:\\VYRKRNLD", MakeExe(Linear("@#Brenvik:2.45#@VYR Debug Kernel")));
    m.File("OLD2:\\VYRKRNLD", MakeExe(debug240));
    // Gives the medium some content but no debug kernel, so that reading from it fails on the
    // missing file.
    m.Dir("BARE:\\X");
    Retail(MakeExe(Linear("@#Brenvik:2.45#@VYR Kernel")));
    uc_Driveletter = 'c';
    fDisketteSource = TRUE;
    // No backslash follows the colon, and the kernel's name is joined on directly, which gives the
    // A:VYRKRNLD seen in the messages.
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "A:");

    struct Case {
        const char* medium;
        BOOL ok;
        std::vector<std::string> lines;
    } cases[] = {
        {"DEBUG2", TRUE, {}},
        {"OLD2", FALSE, {"Retail and debug kernel are not at the same levels."}},
        {"BARE", FALSE, {"Error: File A:VYRKRNLD does not exist.", "", "Could not extract debug kernel level from A:VYRKRNLD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.medium);
        // Each pass puts another medium in the same drive, so the source directory stays as it is
        // while the kernel behind it changes.
        m.Insert('A', c.medium);
        BOOL ok = 2;
        EXPECT_EQ(Check(ok), c.lines);
        EXPECT_EQ(ok, c.ok);
        EXPECT_STREQ(sz_SourceDirectory, "A:");   // a diskette source is never extended
    }
}

// The retail kernel is read first, and a failure there ends the check. D: holds no debug files at
// all in this test, yet no message mentions them.
TEST_F(KelmoraLevels, RetailKernelUnreadable) {
    fDisketteSource = FALSE;
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "D:\\DEBUG\\");
    uc_Driveletter = 'C';
    BOOL ok = TRUE;
    EXPECT_EQ(Check(ok), (std::vector<std::string>{"Error: File C:\\VYRKRNL does not exist.", "",
                                                   "Could not extract retail kernel level from C:\\VYRKRNL"}));
    EXPECT_FALSE(ok);
    // The file exists now but is no executable, so the first message changes while the closing one
    // stays the same.
    Retail("not an executable");
    EXPECT_EQ(Check(ok), (std::vector<std::string>{
                             "Error: C:\\VYRKRNL does not contain a valid version in its description field.", "",
                             "Could not extract retail kernel level from C:\\VYRKRNL"}));
    EXPECT_FALSE(ok);
    EXPECT_STREQ(sz_SourceDirectory, "D:\\DEBUG\\");
}

TEST_F(KelmoraLevels, DirectorySourceTakesTheLevelSubdirectory) {
    Retail(MakeExe(Linear("@#Brenvik:2.45#@VYR Kernel")));
    m.File("D:\\DEBUG\\2_45\\VYRKRNLD", MakeExe(Linear("@#Brenvik:2.45#@VYR Debug Kernel")));
    uc_Driveletter = 'C';
    fDisketteSource = FALSE;
    b_VerboseOutput = TRUE;
    // The backslash at the end is needed, because the level name is appended directly: 2.45
    // becomes '2_45' and the result is D:\DEBUG\2_45, without a closing backslash.
    std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "D:\\DEBUG\\");
    BOOL ok = FALSE;
    EXPECT_EQ(Check(ok), (std::vector<std::string>{"Matching Version: C:\\VYRKRNL"}));
    EXPECT_TRUE(ok);
    // The check changes the global itself, so the later copy steps read from the subdirectory that
    // matches.
    EXPECT_STREQ(sz_SourceDirectory, "D:\\DEBUG\\2_45");
}

TEST_F(KelmoraLevels, DirectorySourceWithoutTheLevel) {
    ExeLayout revisionOnly = Linear("");
    revisionOnly.namesTable = false;
    // The level comes from the revision search this time, which shows that both ways of finding it
    // lead to the same kind of name: 10.45 becomes 10_45. The drive holds 2_45 alone, so nothing
    // matches.
    revisionOnly.body = "Internal revision 10.45";
    Retail(MakeExe(revisionOnly));
    m.File("D:\\DEBUG\\2_45\\VYRKRNLD", MakeExe(Linear("@#Brenvik:2.45#@VYR Debug Kernel")));
    uc_Driveletter = 'C';
    fDisketteSource = FALSE;
    // The result is the same in both passes; verbose mode adds the path that was looked for.
    for (BOOL verbose : {FALSE, TRUE}) {
        b_VerboseOutput = verbose;
        // Set again for each pass, since the check may change this global.
        std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "D:\\DEBUG\\");
        std::vector<std::string> expected = {"No debug files to match the version of C:\\VYRKRNL"};
        if (verbose) expected.push_back("Couldn't find D:\\DEBUG\\10_45\\VYRKRNLD");
        BOOL ok = TRUE;
        EXPECT_EQ(Check(ok), expected);
        EXPECT_FALSE(ok);
    }
}

// A revision is taken from the file as raw characters, so it can hold separators, quotes or
// blanks. Such a text is refused before it becomes part of a path: '..\..' contains a backslash
// and would not name a single subdirectory.
TEST_F(KelmoraLevels, LevelTextThatCannotNameADirectoryIsRefused) {
    uc_Driveletter = 'C';
    fDisketteSource = FALSE;
    for (const char* revision : {"1&2|3", "..\\..", "2 >x", "1\"%2"}) {
        SCOPED_TRACE(revision);
        ExeLayout s = Linear("");
        // Without the names table the level comes from the body, where the characters are not
        // checked for digits as they are in a signature.
        s.namesTable = false;
        s.body = std::string("Internal revision ") + revision;
        Retail(MakeExe(s));
        std::snprintf(sz_SourceDirectory, sizeof sz_SourceDirectory, "D:\\DEBUG\\");
        BOOL ok = TRUE;
        EXPECT_EQ(Check(ok), (std::vector<std::string>{"The level of C:\\VYRKRNL cannot name a source subdirectory"}));
        EXPECT_FALSE(ok);
        // The source directory is still the one set above, so a refused level leaves no trace in
        // the path.
        EXPECT_STREQ(sz_SourceDirectory, "D:\\DEBUG\\");
    }
}

}  // namespace
