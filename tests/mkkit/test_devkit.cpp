// The developer kit as the kit builder writes it from the kit's own product data: diskettes
// within their size, labels, DISK.NUM, diskette 1's files, every group spread over diskettes,
// packed files that unpack to the sources, the fixed-disk copy; and the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>

#include "platform/help/library.h"
#include "tests/mkkit/tempdir.h"
#include "tools/mkkit/content.h"
#include "tools/mkkit/mkkit.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using mkkit::test::FilesBelow;
using mkkit::test::Host;
using mkkit::test::Slurp;
using mkkit::test::Spit;
using mkkit::test::TempDir;

// One row per group, in the order of DevKitResult::groupDiskettes. Rows with fewer than ten names
// end in null pointers, which each loop must stop at or skip. ICON, DLL and SC stand in more than
// one row, so a file there counts for each of those groups.
constexpr const char* kGroupDirs[3][10] = {
    {"C\\SAMPLES", "SC", "REXX\\SAMPLES", "ASM\\SAMPLES", "CPLUS\\SAMPLES", "ICON", "DLL", "CARHELP"},
    {"QA", "QADLL", "QAHELP", "BOOK", "ICON"},
    {"VYRBIN", "SC", "VYRHELP", "VYRLIB", "HVXC", "C\\VYRH", "CPLUS\\VYRH", "ASM\\VYRINC", "ICON", "DLL"},
};
// These lie at the root of diskette 1, outside the groups' directories, and the tests of the
// packed files pass over them.
constexpr const char* kFirstFiles[] = {"READ.ME", "DISK.NUM", "INSTALL.EXE", "BKXFER.EXE", "BKINSTAL.HLP"};

// Counts directories at every depth but not the root itself: a lone file C\SAMPLES\X.C gives 2.
std::uint64_t DirectoriesBelow(const std::string& root) {
    std::uint64_t n = 0;
    for (fs::recursive_directory_iterator it(root), end; it != end; ++it) n += it->is_directory();
    return n;
}

// The backslash must follow directly, so C\VYRHX\A.H does not count as lying in C\VYRH. The length
// is compared first, which keeps path[dir.size()] inside the string; the directory itself does not
// match.
bool StartsWithDir(const std::string& path, const std::string& dir) {
    return path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0 && path[dir.size()] == '\\';
}

// Stand-ins for the programs of the kit's group files that the build makes (the samples,
// their binding, the program for what cannot run here), of fixed sizes near those of the
// build's own once packed: the kit's shape is tested on them, whatever the build was made
// with (a sanitizer build's programs are many times larger).
struct StandIn {
    const char* name;
    std::size_t size;
};
// The names are those under which the files are written to the program directory. SetUpTestSuite
// fills each with bytes of which a share of 0.3 is random, so packing still shrinks them.
constexpr StandIn kBuiltPrograms[] = {{"VYRAPI.DLL", 450000}, {"hello", 14600}, {"clock", 14600}, {"threads", 14600},
                                      {"filedlg", 14600},     {"calc", 14700},  {"shapes", 14700}, {"list", 14600},
                                      {"qzcar", 14500},       {"beep", 14500},  {"cannotrun", 14700}};

// The kit is built once for the whole suite and the tests share it. They must treat the directory,
// the sources and the result as read-only; a test that needs another kit builds it into a TempDir
// of its own.
class DevKit : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new TempDir;
        Spit(*dir_ / "bin/install", "#!/bin/sh\necho installer\n");
        Spit(*dir_ / "bin/unpack", "#!/bin/sh\necho unpack\n");
        ::chmod((*dir_ / "bin/install").c_str(), 0755);
        ::chmod((*dir_ / "bin/unpack").c_str(), 0755);
        for (const StandIn& p : kBuiltPrograms) Spit(*dir_ / ("bin/" + std::string(p.name)), mkkit::FillerBytes(p.name, p.size, 0.3));
        // Kept after the build because later tests build again from the same sources and look up
        // the kit's texts in them.
        src_ = new mkkit::KitSources;
        src_->kit = mkkit::KitFiles::Embedded();
        src_->programDir = *dir_ / "bin";
        mkkit::DevKitOptions o;
        o.disketteRoot = *dir_ / "media";
        o.fixedDiskDir = *dir_ / "KIT";
        result_ = new mkkit::DevKitResult;
        std::string error;
        // The outcome is kept instead of asserted here. SetUp asserts it before each test, so
        // after a failed build each test reports the error and none goes on to index diskettes
        // that are not there.
        ok_ = mkkit::BuildDevKit(*src_, o, *result_, error);
        error_ = new std::string(error);
    }
    // The shared objects are held by pointer so that they are destroyed here, at the end of the
    // suite, and not when the program exits.
    static void TearDownTestSuite() {
        delete result_;
        delete src_;
        delete error_;
        delete dir_;
    }
    void SetUp() override { ASSERT_TRUE(ok_) << *error_; }

    static TempDir* dir_;
    static mkkit::KitSources* src_;
    static mkkit::DevKitResult* result_;
    static bool ok_;
    static std::string* error_;
};
TempDir* DevKit::dir_;
mkkit::KitSources* DevKit::src_;
mkkit::DevKitResult* DevKit::result_;
bool DevKit::ok_;
std::string* DevKit::error_;

TEST_F(DevKit, DiskettesAreNumberedLabelledAndWithinTheirSize) {
    const auto& disks = result_->diskettes;
    ASSERT_GE(disks.size(), 2u);
    for (std::size_t i = 0; i < disks.size(); ++i) {
        const auto& d = disks[i];
        std::string n = std::to_string(i + 1);
        EXPECT_EQ(d.number, i + 1);
        EXPECT_EQ(d.label, "VYR BRVK " + n);
        // "VYR BRVK " has nine characters, so the limit of 11 leaves room for a number of two
        // digits.
        EXPECT_LE(d.label.size(), 11u);
        EXPECT_EQ(d.medium, "BRVK" + n);
        EXPECT_EQ(d.dir, *dir_ / ("media/brvk" + n));
        // That is 2847 units of 512 bytes.
        EXPECT_EQ(d.capacity, 1457664u);
        EXPECT_LE(d.planned, d.capacity);
        // Counted afresh from what is on the host: every file in whole 512-byte units and one
        // unit per directory.
        std::uint64_t used = 512 * DirectoriesBelow(d.dir);
        // Rounds up to whole units: a file of 600 bytes counts (600 + 511) / 512 = 2 units, or
        // 1024 bytes, and an empty file counts nothing.
        for (const auto& f : FilesBelow(d.dir)) used += (fs::file_size(Host(d.dir, f)) + 511) / 512 * 512;
        EXPECT_LE(used, d.capacity) << d.medium;
        // The plan may be larger than what lies on the host, since a program with a budget is
        // planned at its budget, but it may not be smaller.
        EXPECT_LE(used, d.planned) << d.medium;
        // With equal counts, no file on the host is missing from the list in the result or extra
        // to it.
        EXPECT_EQ(FilesBelow(d.dir).size(), d.files.size());
    }
}

TEST_F(DevKit, DiskNumGivesBothCounts) {
    std::string diskNum = Slurp(result_->diskettes[0].dir + "/DISK.NUM");
    EXPECT_EQ(diskNum, result_->diskNum);
    unsigned smaller = 0, full = 0;
    char cr = 0, lf = 0;
    // "%c" does not skip white space, unlike "%u", so the two characters after the second number
    // are read as they stand and must be CR and LF.
    ASSERT_EQ(std::sscanf(diskNum.c_str(), "%u %u%c%c", &smaller, &full, &cr, &lf), 4);
    EXPECT_EQ(cr, '\r');
    EXPECT_EQ(lf, '\n');
    EXPECT_EQ(full, result_->diskettes.size());
    // The smaller diskettes never need fewer of them (with the kit's books as text, the kit
    // fits three of either size), and a set written for them has that many.
    EXPECT_GE(smaller, full);
    TempDir small;
    mkkit::DevKitOptions o;
    o.disketteRoot = small.Path();
    // Plans the same sources for the smaller size. The number of diskettes written must be the one
    // that DISK.NUM of the full-size set foretold.
    o.smallDiskettes = true;
    mkkit::DevKitResult r;
    std::string error;
    ASSERT_TRUE(mkkit::BuildDevKit(*src_, o, r, error)) << error;
    ASSERT_EQ(r.diskettes.size(), smaller);
    // The file holds both counts, so it does not depend on which set it was written for.
    EXPECT_EQ(Slurp(r.diskettes[0].dir + "/DISK.NUM"), diskNum);
    for (const auto& d : r.diskettes) {
        EXPECT_EQ(d.capacity, result_->smallCapacity);
        EXPECT_LT(d.capacity, 1457664u);
        EXPECT_LE(d.planned, d.capacity);
    }
}

TEST_F(DevKit, DisketteOneHoldsTheProgramsAndTheKitsFiles) {
    const std::string d1 = result_->diskettes[0].dir;
    for (const char* f : kFirstFiles) EXPECT_TRUE(fs::is_regular_file(d1 + "/" + f)) << f;
    // The builder takes INSTALL.EXE from the build's "install" and BKXFER.EXE from its "unpack",
    // byte for byte and not packed.
    EXPECT_EQ(Slurp(d1 + "/INSTALL.EXE"), "#!/bin/sh\necho installer\n");
    EXPECT_EQ(Slurp(d1 + "/BKXFER.EXE"), "#!/bin/sh\necho unpack\n");
    // The execute permission must be carried over from the program directory as well.
    EXPECT_NE(fs::status(d1 + "/BKXFER.EXE").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_EQ(Slurp(d1 + "/READ.ME"), mkkit::WithCrLf(*src_->kit.Find("devkit/READ.ME")));
    EXPECT_FALSE(pack::IsPacked(Slurp(d1 + "/READ.ME")));
    for (std::size_t i = 1; i < result_->diskettes.size(); ++i)
        for (const char* f : kFirstFiles) EXPECT_FALSE(fs::exists(Host(result_->diskettes[i].dir, f))) << f;
    // The help library, compiled from the kit's help source.
    help::Library lib;
    std::string why;
    ASSERT_TRUE(help::ReadLibrary(Slurp(d1 + "/BKINSTAL.HLP"), lib, why)) << why;
    EXPECT_TRUE(lib.Find(2100)) << "the main window's general help panel";
    // The program directory holds no BKINSTAL.HLP. A note naming it would mean that it had been
    // left out instead of compiled.
    for (const auto& n : result_->notes) EXPECT_EQ(n.find("BKINSTAL.HLP"), std::string::npos) << n;
}

TEST_F(DevKit, EveryGroupDirectoryIsOnTheKitAndEveryGroupSpansDiskettes) {
    for (int g = 0; g < 3; ++g) {
        // Collects the numbers of the diskettes that hold at least one file of the group. The set
        // keeps them ascending and without duplicates, the form in which groupDiskettes must list
        // them.
        std::set<unsigned> on;
        for (const char* dir : kGroupDirs[g]) {
            // The first null pointer ends the row.
            if (!dir) break;
            bool found = false;
            for (const auto& d : result_->diskettes)
                for (const auto& f : FilesBelow(d.dir))
                    if (StartsWithDir(f, dir)) {
                        on.insert(d.number);
                        found = true;
                    }
            EXPECT_TRUE(found) << dir;
        }
        EXPECT_GE(on.size(), 2u) << "group " << g;
        EXPECT_EQ(std::vector<unsigned>(on.begin(), on.end()), result_->groupDiskettes[g]) << "group " << g;
    }
    // Nothing lies outside the groups' directories but diskette 1's own files.
    for (const auto& d : result_->diskettes)
        for (const auto& f : FilesBelow(d.dir)) {
            bool inGroup = false;
            for (const auto& dirs : kGroupDirs)
                for (const char* dir : dirs) inGroup = inGroup || (dir && StartsWithDir(f, dir));
            // The whole kit path is compared, so a READ.ME inside a directory is not taken for one
            // of diskette 1's own files, and neither is one at the root of a later diskette.
            bool own = d.number == 1 && std::find(std::begin(kFirstFiles), std::end(kFirstFiles), f) != std::end(kFirstFiles);
            EXPECT_TRUE(inGroup || own) << f;
        }
}

TEST_F(DevKit, GroupFilesArePackedOneEachUnderTheirOwnName) {
    std::size_t packed = 0, nested = 0;
    for (const auto& d : result_->diskettes)
        for (const auto& f : FilesBelow(d.dir)) {
            if (d.number == 1 && std::find(std::begin(kFirstFiles), std::end(kFirstFiles), f) != std::end(kFirstFiles))
                continue;
            std::vector<pack::Member> members;
            // Unpack answers 0 when it succeeds. Each group file is an archive of its own with a
            // single member.
            ASSERT_EQ(pack::Unpack(Slurp(Host(d.dir, f)), members), 0u) << f;
            ASSERT_EQ(members.size(), 1u) << f;
            // The member has the bare file name and the directory is given by where the archive
            // lies: C\SAMPLES\HELLO.C holds HELLO.C.
            EXPECT_EQ(members[0].name, f.substr(f.rfind('\\') + 1));
            // The time is the date of the kit, not that of the host's file, so it does not vary
            // from one build to the next.
            EXPECT_EQ(members[0].time, static_cast<std::uint32_t>(result_->date));
            ++packed;
            // Three or more backslashes, as in C\SAMPLES\X\Y.C, put a file at least one level
            // below a group directory of two names. The comparison adds 0 or 1.
            nested += std::count(f.begin(), f.end(), '\\') >= 3;
        }
    EXPECT_GT(packed, 100u);
    EXPECT_GT(nested, 0u);   // the walk has subdirectories to recurse into
}

TEST_F(DevKit, SourcesUnpackToTheKitsTextsWithCrLf) {
    // Maps each path on the kit to its file on the host, whichever diskette it is on.
    std::map<std::string, std::string> onKit;
    for (const auto& d : result_->diskettes)
        for (const auto& f : FilesBelow(d.dir)) onKit[f] = Host(d.dir, f);
    std::size_t texts = 0;
    for (const auto& p : src_->kit.Below("devkit/source")) {
        // Turns a source path into a kit path: devkit/source/C/SAMPLES/X.C becomes C\SAMPLES\X.C.
        // Everything below devkit/source is expected to be text, so a binary file put there would
        // come out changed by WithCrLf.
        std::string path = p.substr(std::string("devkit/source/").size());
        std::replace(path.begin(), path.end(), '/', '\\');
        ASSERT_TRUE(onKit.count(path)) << path;
        std::vector<pack::Member> m;
        ASSERT_EQ(pack::Unpack(Slurp(onKit[path]), m), 0u);
        EXPECT_EQ(m[0].data, mkkit::WithCrLf(*src_->kit.Find(p))) << path;
        ++texts;
    }
    EXPECT_GT(texts, 40u);
}

TEST_F(DevKit, FixedDiskCopyHoldsTheFilesOfAllDiskettes) {
    std::map<std::string, std::string> all;
    for (const auto& d : result_->diskettes)
        for (const auto& f : FilesBelow(d.dir)) {
            // emplace refuses a path that is already there, which shows a file lying on two
            // diskettes.
            EXPECT_TRUE(all.emplace(f, Slurp(Host(d.dir, f))).second) << f << " is on two diskettes";
        }
    std::vector<std::string> copy = FilesBelow(*dir_ / "KIT");
    std::vector<std::string> want;
    // The map gives its keys in ascending order, the order in which FilesBelow must list the copy
    // for the two to be equal.
    for (const auto& [f, data] : all) want.push_back(f);
    EXPECT_EQ(copy, want);
    // The copy holds the files as they are on the diskettes, so those of the groups are still
    // packed.
    for (const auto& f : copy) EXPECT_EQ(Slurp(Host(*dir_ / "KIT", f)), all[f]) << f;
}

TEST_F(DevKit, TheSameKitIsWrittenEveryTime) {
    TempDir again;
    mkkit::DevKitOptions o;
    // Another root and a later time must make no difference: the same files go to the same
    // diskettes with the same bytes. Anything in the builder that depends on the clock, on host
    // paths or on the order of a directory would show here.
    o.disketteRoot = again.Path();
    mkkit::DevKitResult r;
    std::string error;
    ASSERT_TRUE(mkkit::BuildDevKit(*src_, o, r, error)) << error;
    ASSERT_EQ(r.diskettes.size(), result_->diskettes.size());
    for (std::size_t i = 0; i < r.diskettes.size(); ++i) {
        auto files = FilesBelow(r.diskettes[i].dir);
        ASSERT_EQ(files, FilesBelow(result_->diskettes[i].dir));
        for (const auto& f : files)
            EXPECT_EQ(Slurp(Host(r.diskettes[i].dir, f)), Slurp(Host(result_->diskettes[i].dir, f))) << f;
    }
}

TEST(DevKitPrograms, MissingProgramsAreLeftOutWithTheirRoomKept) {
    TempDir a, b;
    Spit(a / "bin/install", "x");
    Spit(a / "bin/unpack", "y");
    mkkit::KitSources with, without;
    with.kit = without.kit = mkkit::KitFiles::Embedded();
    with.programDir = a / "bin";
    without.programDir = b.Path();
    // The first build is given no disketteRoot, as only its plan is compared. The second writes
    // its diskettes, so that the files left out can be checked.
    mkkit::DevKitOptions o;
    mkkit::DevKitResult r1, r2;
    std::string error;
    ASSERT_TRUE(mkkit::BuildDevKit(with, o, r1, error)) << error;
    o.disketteRoot = b / "media";
    ASSERT_TRUE(mkkit::BuildDevKit(without, o, r2, error)) << error;
    ASSERT_EQ(r1.diskettes.size(), r2.diskettes.size());
    // If a missing program took no room, later files could move forward and the spread over the
    // diskettes would depend on what the build had made.
    for (std::size_t i = 0; i < r1.diskettes.size(); ++i) EXPECT_EQ(r1.diskettes[i].planned, r2.diskettes[i].planned);
    EXPECT_FALSE(fs::exists(b / "media/brvk1/INSTALL.EXE"));
    EXPECT_TRUE(fs::exists(b / "media/brvk1/READ.ME"));
    std::string notes;
    for (const auto& n : r2.notes) notes += n + "\n";
    EXPECT_NE(notes.find("INSTALL.EXE"), std::string::npos);
    EXPECT_NE(notes.find("BKXFER.EXE"), std::string::npos);
}

// A small kit of the test's own, on diskettes of 4 KB.
mkkit::KitSources SmallKit(const std::string& extra, const std::map<std::string, std::string>& files) {
    mkkit::KitSources s;
    s.kit.Add("devkit/KIT.txt",
              "label \"T \"\nmedium T\ncapacity 4096\nsmall 3072\nunit 512\ndate 1995-05-16 12:00:00\n"
              "group \"One\" A B\ngroup \"Two\" C A\n"
              "first READ.ME text READ.ME\nfirst DISK.NUM disknum\n" +
                  extra);
    s.kit.Add("devkit/READ.ME", "read me\n");
    for (const auto& [p, d] : files) s.kit.Add(p, d);
    return s;
}

// All of it is random, so packing cannot shrink it. 1500 bytes alone would fit 3 units (1536
// bytes); with what the packed form adds, a file takes 4.
std::string Noise(std::size_t n, char seed) { return mkkit::FillerBytes(std::string(1, seed), n, 1.0); }

TEST(DevKitSmall, SpreadsTheGroupsInTurnOverTheDiskettes) {
    auto src = SmallKit("", {{"devkit/source/A/A1.DAT", Noise(1500, 'a')},
                             {"devkit/source/B/B1.DAT", Noise(1500, 'b')},
                             {"devkit/source/C/C1.DAT", Noise(1500, 'c')}});
    TempDir t;
    mkkit::DevKitOptions o;
    o.disketteRoot = t.Path();
    mkkit::DevKitResult r;
    std::string error;
    ASSERT_TRUE(mkkit::BuildDevKit(src, o, r, error)) << error;
    // Order A (group One's first), C (group Two's first), B: each packed file takes 4 units and
    // its directory 1, READ.ME and DISK.NUM 1 each: 2 + 5 fit the 8 units of diskette 1.
    ASSERT_EQ(r.diskettes.size(), 3u);
    EXPECT_EQ(r.diskettes[0].files, (std::vector<std::string>{"READ.ME", "DISK.NUM", "A\\A1.DAT"}));
    // C needs 5 units. After it, 3 of the 8 units are free, too few for the 5 that B needs, so B
    // goes to a third diskette.
    EXPECT_EQ(r.diskettes[1].files, (std::vector<std::string>{"C\\C1.DAT"}));
    EXPECT_EQ(r.diskettes[2].files, (std::vector<std::string>{"B\\B1.DAT"}));
    // On the smaller diskettes (6 units) A no longer fits beside READ.ME and DISK.NUM.
    EXPECT_EQ(r.diskNum, "4 3\r\n");
    // Group One has A on diskette 1 and B on 3; group Two has C on 2 and shares A on 1. The
    // numbers are listed ascending, not in the order of the directories.
    EXPECT_EQ(r.groupDiskettes, (std::vector<std::vector<unsigned>>{{1, 3}, {1, 2}}));
    EXPECT_EQ(Slurp(t / "t1/DISK.NUM"), "4 3\r\n");
    EXPECT_EQ(r.diskettes[1].label, "T 2");
}

// A program of the group files with a budget is planned at the room its budget keeps,
// whatever its packed size, as a program of diskette 1 is; a budget must be a byte count.
TEST(DevKitSmall, AProgramWithABudgetTakesTheRoomItKeeps) {
    const std::map<std::string, std::string> files = {{"devkit/source/A/A1.DAT", Noise(1500, 'a')},
                                                      {"devkit/source/B/B1.DAT", Noise(1500, 'b')},
                                                      {"devkit/source/C/C1.DAT", Noise(1500, 'c')}};
    std::vector<std::uint64_t> planned[2];
    // One size lies below the budget of 2048 and one above it. Both must give the same plan,
    // diskette by diskette.
    const std::size_t sizes[2] = {100, 3000};
    for (int k = 0; k < 2; ++k) {
        auto src = SmallKit("file C\\P.EXE program p budget 2048\n", files);
        TempDir bin, t;
        Spit(bin / "p", Noise(sizes[k], 'p'));
        src.programDir = bin.Path();
        mkkit::DevKitOptions o;
        o.disketteRoot = t.Path();
        mkkit::DevKitResult r;
        std::string error;
        ASSERT_TRUE(mkkit::BuildDevKit(src, o, r, error)) << error;
        for (const auto& d : r.diskettes) planned[k].push_back(d.planned);
    }
    EXPECT_EQ(planned[0], planned[1]);
    // The count must be a number even though the program itself is not there to be measured. The
    // refusal names KIT.txt, where the statement stands.
    auto src = SmallKit("file C\\P.EXE program p budget lots\n", files);
    mkkit::DevKitOptions o;
    mkkit::DevKitResult r;
    std::string error;
    EXPECT_FALSE(mkkit::BuildDevKit(src, o, r, error));
    EXPECT_NE(error.find("KIT.txt:"), std::string::npos) << error;
}

// The installer walks into a directory's subdirectories only when its search answers one of
// them first (names in upper-case order); a file ahead of them would hide them.
TEST(DevKitSmall, SubdirectoriesMustComeFirstInTheDirectoriesTheInstallerWalks) {
    const std::map<std::string, std::string> base = {{"devkit/source/A/A1.DAT", Noise(1500, 'a')},
                                                     {"devkit/source/B/B1.DAT", Noise(1500, 'b')},
                                                     {"devkit/source/C/C1.DAT", Noise(1500, 'c')}};
    struct Case {
        const char* sub;
        bool builds;
    };
    // "0SUB" sorts before "A1.DAT", so the installer meets it first. "ZSUB" sorts after it, and so
    // does "sub", since names are compared in upper case.
    for (const Case& c : {Case{"devkit/source/A/0SUB/S.TXT", true}, Case{"devkit/source/A/sub/deep/S.TXT", false},
                          Case{"devkit/source/A/ZSUB/S.TXT", false}}) {
        auto files = base;
        files[c.sub] = "s";
        TempDir t;
        mkkit::DevKitOptions o;
        o.disketteRoot = t / "media";
        o.fixedDiskDir = t / "KIT";
        mkkit::DevKitResult r;
        std::string error;
        EXPECT_EQ(mkkit::BuildDevKit(SmallKit("", files), o, r, error), c.builds) << c.sub << ": " << error;
        if (!c.builds) {
            EXPECT_NE(error.find("in A the file A1.DAT comes before every subdirectory"), std::string::npos) << error;
            // The order is checked on the plan, so a refused kit leaves no half-written copy
            // behind.
            EXPECT_FALSE(fs::exists(t / "KIT")) << "refused before anything is written";
        }
    }
}

TEST(DevKitSmall, RefusesKitsThatCannotBeInstalled) {
    struct Bad {
        const char* what;
        std::string extra;
        std::map<std::string, std::string> files;
        const char* says;
    };
    const std::string a = "devkit/source/A/A.TXT", b = "devkit/source/B/B.TXT", c = "devkit/source/C/C.TXT";
    // Each source breaks one rule. "a\a.txt" clashes with A\A.TXT because kit paths are compared
    // without regard to case. For "one diskette", three tiny files and their directories take 6
    // units beside the 2 of READ.ME and DISK.NUM, which just fills the 8 units of the first
    // diskette.
    const Bad bad[] = {
        {"outside", "", {{a, "a"}, {b, "b"}, {c, "c"}, {"devkit/source/Z/Z.TXT", "z"}}, "lies in none"},
        {"empty group directory", "", {{a, "a"}, {b, "b"}}, "C holds no file"},
        {"too big", "file A\\BIG.DAT data 20000\n", {{a, "a"}, {b, "b"}, {c, "c"}}, "does not fit"},
        {"twice", "file a\\a.txt data 10\n", {{a, "a"}, {b, "b"}, {c, "c"}}, "twice"},
        {"one diskette", "", {{a, "a"}, {b, "b"}, {c, "c"}}, "one diskette only"},
        {"unknown statement", "colour blue\n", {{a, "a"}, {b, "b"}, {c, "c"}}, "KIT.txt:11: unknown statement"},
        {"bad kind", "file A\\X.DAT pottery\n", {{a, "a"}, {b, "b"}, {c, "c"}}, "KIT.txt:11: unknown kind"},
        {"bad name", "file A\\..\\X.DAT data 5\n", {{a, "a"}, {b, "b"}, {c, "c"}}, "bad kit path"},
    };
    for (const auto& x : bad) {
        auto src = SmallKit(x.extra, x.files);
        TempDir t;
        mkkit::DevKitOptions o;
        o.disketteRoot = t.Path();
        mkkit::DevKitResult r;
        std::string error;
        EXPECT_FALSE(mkkit::BuildDevKit(src, o, r, error)) << x.what;
        EXPECT_NE(error.find(x.says), std::string::npos) << x.what << ": " << error;
    }
    // Without DISK.NUM on diskette 1 there is no kit either.
    mkkit::KitSources src;
    // There is no "first" statement here, so nothing puts DISK.NUM on the kit.
    src.kit.Add("devkit/KIT.txt", "label \"T \"\nmedium T\ncapacity 4096\nsmall 3072\nunit 512\n"
                                  "date 1995-05-16 12:00:00\ngroup \"One\" A\n");
    src.kit.Add(a, "a");
    mkkit::DevKitResult r;
    std::string error;
    EXPECT_FALSE(mkkit::BuildDevKit(src, {}, r, error));
    EXPECT_NE(error.find("DISK.NUM"), std::string::npos) << error;
}

}  // namespace
