// The debug kit: two labelled diskettes and the directory source, with the files kelmora's
// scripts use; and the files a new machine gets on its boot drive.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/mkkit/tempdir.h"
#include "tools/mkkit/mkkit.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using mkkit::test::FilesBelow;
using mkkit::test::Host;
using mkkit::test::Slurp;
using mkkit::test::Spit;
using mkkit::test::TempDir;

using Names = std::vector<std::string>;

// Gives the names in the order they were packed, not sorted, so the expected lists depend on the
// order in which the kit packs its files.
Names MemberNames(const std::string& packedFile) {
    std::vector<pack::Member> m;
    EXPECT_EQ(pack::Unpack(Slurp(packedFile), m), 0u) << packedFile;
    Names n;
    for (const auto& x : m) n.push_back(x.name);
    return n;
}

// Returns the description and passes the header format back through h. A file without a readable
// description fails the test here, but the caller goes on.
std::string Description(const std::string& file, mkkit::NewHeader& h) {
    std::string d;
    EXPECT_TRUE(mkkit::ReadDescription(Slurp(file), d, h)) << file;
    return d;
}

// Builds the whole debug kit anew for every test, both as diskettes below media and as a directory
// source in VYRDEBUG. Everything goes into the fixture's temporary directory.
class DebugKit : public ::testing::Test {
protected:
    void SetUp() override {
        // A stub stands for the built program; its exact text is looked for later in KELMORA.EXE.
        Spit(dir / "bin/kelmora", "#!/bin/sh\necho kelmora\n");
        src.kit = mkkit::KitFiles::Embedded();
        src.programDir = dir / "bin";
        mkkit::DebugKitOptions o;
        o.disketteRoot = dir / "media";
        o.sourceDirs = {dir / "VYRDEBUG"};
        std::string error;
        // A fatal failure in SetUp keeps the test's body from running, so the tests can use result
        // without checking it.
        ASSERT_TRUE(mkkit::BuildDebugKit(src, o, result, error)) << error;
    }
    TempDir dir;
    mkkit::KitSources src;
    mkkit::DebugKitResult result;
};

TEST_F(DebugKit, DisketteOneHoldsTheProgramPackagesAndDrivers) {
    // Fatal, because the next line takes the first element.
    ASSERT_EQ(result.diskettes.size(), 2u);
    const auto& d = result.diskettes[0];
    EXPECT_EQ(d.label, "VYR DEBUG 1");
    EXPECT_EQ(d.medium, "DEBUG1");
    // The planned size must stay within one diskette, which is 2847 units of 512 bytes.
    EXPECT_LE(d.planned, 1457664u);
    EXPECT_EQ(FilesBelow(d.dir),
              (Names{"DEBUGGX.PAK", "GXDD.SYS", "KDCOM.SYS", "KELMORA.DOC", "KELMORA.EXE", "SYMBOLS.PAK", "UTILITY.PAK"}));
    EXPECT_EQ(Slurp(d.dir + "/KELMORA.EXE"), "#!/bin/sh\necho kelmora\n");
    EXPECT_EQ(MemberNames(d.dir + "/SYMBOLS.PAK"), (Names{"VYR\\DLL\\GXWIN.SYM", "VYR\\DLL\\QZSHELL.SYM"}));
    EXPECT_EQ(MemberNames(d.dir + "/UTILITY.PAK"), (Names{"VYR\\APPS\\KELSYM.EXE", "VYR\\APPS\\KELTRACE.EXE"}));
    // GXWIN.DLL comes before GXMSG.DLL, which is the packing order and not the alphabetical one.
    EXPECT_EQ(MemberNames(d.dir + "/DEBUGGX.PAK"), (Names{"VYR\\DEBUG\\DLL\\GXWIN.DLL", "VYR\\DEBUG\\DLL\\GXMSG.DLL"}));
    mkkit::NewHeader h;
    EXPECT_EQ(Description(d.dir + "/GXDD.SYS", h), "@#Brenvik:2.45#@VYR Debug Display Driver");
    std::vector<pack::Member> m;
    ASSERT_EQ(pack::Unpack(Slurp(d.dir + "/DEBUGGX.PAK"), m), 0u);
    std::string desc;
    // Member 0 is GXWIN.DLL, by the order checked above. Its description shows that the level is
    // filled in inside packages as well.
    ASSERT_TRUE(mkkit::ReadDescription(m[0].data, desc, h));
    EXPECT_EQ(desc, "@#Brenvik:2.45#@VYR Debug Window System");
    EXPECT_NE(Slurp(d.dir + "/KELMORA.DOC").find("\r\n"), std::string::npos);
}

TEST_F(DebugKit, DisketteTwoHoldsTheDebugKernelOfTheDiskettesLevel) {
    const auto& d = result.diskettes[1];
    EXPECT_EQ(d.label, "VYR DEBUG 2");
    EXPECT_EQ(d.medium, "DEBUG2");
    // The list is exact, so an extra file on the diskette fails as surely as a missing one.
    // KELMORA.DOC is on both diskettes.
    EXPECT_EQ(FilesBelow(d.dir), (Names{"KELMORA.DOC", "VYRKRNL.PAK", "VYRKRNLD"}));
    EXPECT_EQ(result.disketteLevel, "2.45");
    mkkit::NewHeader h;
    EXPECT_EQ(Description(d.dir + "/VYRKRNLD", h), "@#Brenvik:2.45#@VYR Debug Kernel");
    // The header format goes with the level: the debug kernel is Linear32 at 2.45 and Segmented16
    // at 2.40.
    EXPECT_EQ(h, mkkit::NewHeader::Linear32);
    std::string k = Slurp(d.dir + "/VYRKRNLD");
    EXPECT_GE(k.size(), 1024u);
    EXPECT_NE(k.find("Internal revision 2.45.0"), std::string::npos);
    EXPECT_EQ(MemberNames(d.dir + "/VYRKRNL.PAK"), (Names{"VYRLDR", "VYRKRNL.SYM"}));
}

TEST_F(DebugKit, DirectorySourceHasOneSubdirectoryPerLevel) {
    // The order of the levels is part of the result, with 2.45, the diskettes' level, first.
    EXPECT_EQ(result.levels, (Names{"2.45", "2.40"}));
    // These are the files of both diskettes together, without KELMORA.EXE and KELMORA.DOC.
    const Names flat = {"DEBUGGX.PAK", "GXDD.SYS", "KDCOM.SYS", "SYMBOLS.PAK", "UTILITY.PAK", "VYRKRNL.PAK", "VYRKRNLD"};
    EXPECT_EQ(FilesBelow(dir / "VYRDEBUG/2_45"), flat);
    EXPECT_EQ(FilesBelow(dir / "VYRDEBUG/2_40"), flat);
    // Twice seven files make 14, so nothing lies beside the two level directories.
    EXPECT_EQ(FilesBelow(dir / "VYRDEBUG").size(), 2 * flat.size());
    struct Want {
        const char* sub;
        mkkit::NewHeader header;
        const char* description;
        const char* revision;
    };
    // One row per level ties the directory to the header format, description and revision its
    // kernel must have. A kernel put into the wrong directory would fail on these.
    for (const Want& w : {Want{"2_45", mkkit::NewHeader::Linear32, "@#Brenvik:2.45#@VYR Debug Kernel", "Internal revision 2.45.0"},
                          Want{"2_40", mkkit::NewHeader::Segmented16, "@#Brenvik:2.40#@VYR Debug Kernel", "Internal revision 2.40.0"}}) {
        std::string file = dir / (std::string("VYRDEBUG/") + w.sub + "/VYRKRNLD");
        mkkit::NewHeader h;
        EXPECT_EQ(Description(file, h), w.description);
        EXPECT_EQ(h, w.header) << w.sub;
        EXPECT_NE(Slurp(file).find(w.revision), std::string::npos) << w.sub;
    }
    // The diskettes' files of the diskettes' level are the 2_45 ones.
    EXPECT_EQ(Slurp(dir / "VYRDEBUG/2_45/VYRKRNLD"), Slurp(result.diskettes[1].dir + "/VYRKRNLD"));
    EXPECT_EQ(Slurp(dir / "VYRDEBUG/2_45/DEBUGGX.PAK"), Slurp(result.diskettes[0].dir + "/DEBUGGX.PAK"));
}

TEST_F(DebugKit, OnlyTheTwoDriversAreSysFilesOnDisketteOne) {
    // The size is tested first because size() - 4 would wrap for a shorter name and substr would
    // throw.
    Names sys;
    for (const auto& f : FilesBelow(result.diskettes[0].dir))
        if (f.size() > 4 && f.substr(f.size() - 4) == ".SYS") sys.push_back(f);
    EXPECT_EQ(sys, (Names{"GXDD.SYS", "KDCOM.SYS"}));
}

TEST(MachineFiles, BootDriveFilesWithTheirAttributesAndLevel) {
    // No program directory is set; the machine's files come from the kit alone.
    mkkit::KitSources src;
    src.kit = mkkit::KitFiles::Embedded();
    for (const char* level : {"2.45", "2.40"}) {
        std::vector<mkkit::MachineFile> files;
        std::string error;
        ASSERT_TRUE(mkkit::MachineFiles(src, level, files, error)) << error;
        // The pointer leads into files and holds only while that vector is unchanged. A path that
        // is absent gives null, which the ASSERT lines catch before it is used.
        auto find = [&](const std::string& p) -> const mkkit::MachineFile* {
            for (const auto& f : files)
                if (f.path == p) return &f;
            return nullptr;
        };
        const auto* k = find("C:\\VYRKRNL");
        ASSERT_TRUE(k);
        EXPECT_EQ(k->attributes, 0x07u);   // read-only, hidden, system
        mkkit::NewHeader h;
        std::string d;
        ASSERT_TRUE(mkkit::ReadDescription(k->content.data, d, h));
        EXPECT_EQ(d, std::string("@#Brenvik:") + level + "#@VYR Kernel");
        // Unlike the debug kernel, the machine's own kernel is Linear32 at both levels.
        EXPECT_EQ(h, mkkit::NewHeader::Linear32);
        for (const char* p : {"C:\\VYRLDR", "C:\\VYRLDR.MSG"}) {
            ASSERT_TRUE(find(p)) << p;
            EXPECT_EQ(find(p)->attributes, 0x07u) << p;
        }
        ASSERT_TRUE(find("C:\\VYR\\GXDD.SYS"));
        EXPECT_EQ(find("C:\\VYR\\GXDD.SYS")->attributes, 0u);
        const auto* cfg = find("C:\\CONFIG.SYS");
        ASSERT_TRUE(cfg);
        const std::string& text = cfg->content.data;
        // The CR LF in front ties the match to the start of a line, so the same words within
        // another statement do not count.
        EXPECT_NE(text.find("\r\nLIBPATH="), std::string::npos);
        EXPECT_NE(text.find("\r\nSET PATH="), std::string::npos);
        EXPECT_NE(text.find("\r\nSET HELP="), std::string::npos);
        for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
            EXPECT_EQ(text[at - 1], '\r');
        // Directories are entries of the list too, told apart by their directory flag.
        ASSERT_TRUE(find("C:\\VYR\\HELP"));
        EXPECT_TRUE(find("C:\\VYR\\HELP")->directory);
    }
    std::vector<mkkit::MachineFile> files;
    std::string error;
    // A level with two dots and one without digits are both refused, as ValidLevel does for such
    // forms.
    EXPECT_FALSE(mkkit::MachineFiles(src, "2.4.5", files, error));
    EXPECT_FALSE(mkkit::MachineFiles(src, "two", files, error));
}

}  // namespace
