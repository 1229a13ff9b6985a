// vyr new: the machine it makes, seen through the kernel; the demo machine's media and kit,
// unpacked with the unpack utility as the installer does; the refusals.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/help/library.h"
#include "platform/kernel/krn.h"
#include "platform/msgfile/msgfile.h"
#include "tools/mkkit/exehdr.h"
#include "tools/mkkit/mkkit.h"
#include "tools/unpack/unpack.h"
#include "tools/vyr/demo.h"
#include "tools/vyr/vyr.h"

namespace fs = std::filesystem;

namespace {

// Makes machines in a scratch directory on the host, opens each as the kernel's current machine
// and checks it through krn calls on VYR paths. The base fixture writes small shell scripts as the
// built programs, and its Make creates a machine and opens it; the demo fixture does so before
// each test with the demo option on. The krn calls name no machine, so what a test reads belongs
// to the one last opened, and Make has to come before the first read. Whatever the tests unpack
// lands on that machine's drives inside the scratch directory.
class Scratch {
public:
    Scratch() {
        std::string tmpl = (fs::temp_directory_path() / "vyrtool-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer with a
        // terminating zero.
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        buf.push_back(0);
        path_ = ::mkdtemp(buf.data());
    }
    ~Scratch() {
        // With an error code, remove_all reports a file system error there instead of throwing it
        // out of the destructor, which would end the whole test program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Takes a host path, unlike Read below, and replaces a file that is already there. The stream is a
// temporary, closed at the end of its statement, so the data is written out before the mode is
// changed.
void Spit(const std::string& path, const std::string& data, bool exec = false) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << data;
    if (exec) ::chmod(path.c_str(), 0755);
}

// A failed read is recorded with its path, but the test goes on with the string as the call left
// it.
std::string Read(std::string_view vyrPath) {
    std::string d;
    EXPECT_EQ(krn::ReadWholeFile(vyrPath, d), 0u) << vyrPath;
    return d;
}

// Only the bits in 0x27 are compared. An attribute outside the mask is ignored, while one inside
// it that the test does not expect makes the comparison fail.
std::uint32_t Attributes(std::string_view vyrPath) {
    std::uint32_t a = 0xFFFF;
    EXPECT_EQ(krn::QueryPathAttributes(vyrPath, a), 0u) << vyrPath;
    return a & 0x27;
}

// Takes the description out of the program header of any file that has one; the tests also use it
// for the display driver and the linker. The header itself is filled in by the call and not used.
std::string KernelDescription(std::string_view vyrPath) {
    std::string d;
    mkkit::NewHeader h;
    EXPECT_TRUE(mkkit::ReadDescription(Read(vyrPath), d, h)) << vyrPath;
    return d;
}

// gtest builds a new fixture for each test, so the scratch directory, options and notes are not
// shared. A test that wants other options sets them before it calls Make.
class NewMachine : public ::testing::Test {
protected:
    void SetUp() override {
        // Each script prints its own words, so a copy on a machine can be told by its contents.
        // The executable bit is set because later checks ask whether the copies can still be run.
        Spit(s / "bin/unpack", "#!/bin/sh\necho unpack\n", true);
        Spit(s / "bin/vyrsh", "#!/bin/sh\necho shell\n", true);
        Spit(s / "bin/view", "#!/bin/sh\necho viewer\n", true);
        Spit(s / "bin/install", "#!/bin/sh\necho installer\n", true);
        options.programDir = s / "bin";
    }
    // A failed ASSERT leaves only this helper, so a test body that called it goes on. When the
    // failure comes from a fixture's SetUp, gtest skips the body.
    void Make(const std::string& dir) {
        std::string error;
        ASSERT_TRUE(vyr::NewMachine(dir, options, notes, error)) << error;
        ASSERT_TRUE(krn::OpenMachineAt(dir, error)) << error;
    }
    Scratch s;
    vyr::NewOptions options;
    std::vector<std::string> notes;
};

TEST_F(NewMachine, HasItsDrivesSystemDirectoryAndKernel) {
    Make(s / "m");
    const krn::MachineConfig& m = krn::Machine();
    EXPECT_EQ(m.bootDrive, 'C');
    EXPECT_EQ(m.path, "C:\\VYR;C:\\");
    std::string letters;
    // Joining the letters checks their order as well as the set, and that there is no drive B.
    for (const auto& d : m.drives) letters += d.letter;
    EXPECT_EQ(letters, "ACDE");
    EXPECT_TRUE(m.Drive('A')->removable);
    // Without the demo option no diskettes are made, so drive A exists but is empty, and asking
    // for its label answers NotReady.
    EXPECT_TRUE(m.media.empty());
    std::string label;
    std::uint32_t serial = 0;
    EXPECT_EQ(krn::QueryVolumeLabel('A', label, serial), krn::err::NotReady);
    ASSERT_EQ(krn::QueryVolumeLabel('C', label, serial), 0u);
    EXPECT_EQ(label, "VYR_BOOT");
    for (char d : {'D', 'E'}) {
        std::uint64_t free = 0;
        EXPECT_EQ(krn::QueryFreeBytes(d, free), 0u);
        EXPECT_GT(free, 13118976u) << d;   // big enough to count as a fixed disk
    }

    EXPECT_EQ(Attributes("C:\\VYRKRNL"), krn::attr::ReadOnly | krn::attr::Hidden | krn::attr::System);
    EXPECT_EQ(Attributes("C:\\VYRLDR"), krn::attr::ReadOnly | krn::attr::Hidden | krn::attr::System);
    EXPECT_EQ(Attributes("C:\\VYRLDR.MSG"), krn::attr::ReadOnly | krn::attr::Hidden | krn::attr::System);
    // The level stands between the colon and the closing #@. 2.45 is what a machine gets when the
    // test leaves options.level alone.
    EXPECT_EQ(KernelDescription("C:\\VYRKRNL"), "@#Brenvik:2.45#@VYR Kernel");
    EXPECT_NE(Read("C:\\VYRKRNL").find("Internal revision 2.45.0"), std::string::npos);
    EXPECT_EQ(KernelDescription("C:\\VYR\\GXDD.SYS"), "@#Brenvik:2.45#@VYR Display Driver");

    std::string config = Read("C:\\CONFIG.SYS");
    EXPECT_NE(config.find("LIBPATH=.;C:\\VYR\\DLL;C:\\;\r\n"), std::string::npos);
    EXPECT_NE(config.find("SET PATH=C:\\VYR;"), std::string::npos);
    // A line ended by a line feed alone would make the two counts differ.
    EXPECT_EQ(std::count(config.begin(), config.end(), '\n'), std::count(config.begin(), config.end(), '\r'));

    krn::FileStatus st;
    ASSERT_EQ(krn::QueryPathInfo("C:\\VYR\\HELP", st), 0u);
    EXPECT_TRUE(st.attributes & krn::attr::Directory);
    for (const char* p : {"C:\\VYR\\UNPACK.EXE", "C:\\VYR\\VYRSH.EXE", "C:\\VYR\\VIEW.EXE"}) {
        std::string host;
        // The kernel translates the VYR path to the host file behind it, where the executable bit
        // can be asked for.
        ASSERT_EQ(krn::ProgramHostPath(p, host), 0u) << p;
        EXPECT_EQ(::access(host.c_str(), X_OK), 0) << p;
    }
    EXPECT_EQ(Read("C:\\VYR\\UNPACK.EXE"), "#!/bin/sh\necho unpack\n");
    // The book viewer's help, compiled from the kit's source.
    help::Library viewHelp;
    std::string why;
    EXPECT_TRUE(help::ReadLibrary(Read("C:\\VYR\\HELP\\VIEW.HLP"), viewHelp, why)) << why;
    // The message file words the kernel's codes.
    EXPECT_EQ(Read("C:\\VYR\\QMS001.MSG"), krn::msg::SystemMessageFile());
    // Starts at 1, so the 0 expected below has to come from the call.
    krn::Rc rc = 1;
    std::string text = krn::MessageText(krn::err::SharingViolation, {}, krn::kSystemMessageFile, &rc);
    EXPECT_EQ(rc, 0u);
    // The sharing violation is code 32, hence SYS0032. Searching backwards from position 0 can
    // match only at the start of the text.
    EXPECT_EQ(text.rfind("SYS0032: ", 0), 0u) << text;
}

TEST_F(NewMachine, LevelOfTheRetailKernelCanBeChosen) {
    options.level = "2.40";
    Make(s / "m");
    EXPECT_EQ(KernelDescription("C:\\VYRKRNL"), "@#Brenvik:2.40#@VYR Kernel");
    std::vector<std::string> n;
    std::string error;
    options.level = "2.4x";
    EXPECT_FALSE(vyr::NewMachine(s / "bad", options, n, error));
    // The error has to quote the level it refuses, and the target directory must not exist
    // afterwards.
    EXPECT_NE(error.find("2.4x"), std::string::npos);
    EXPECT_FALSE(fs::exists(s / "bad"));
}

TEST_F(NewMachine, RefusesADirectoryInUseAndLeavesNothingHalfMade) {
    Spit(s / "busy/mine.txt", "keep");
    std::string error;
    EXPECT_FALSE(vyr::NewMachine(s / "busy", options, notes, error));
    EXPECT_NE(error.find("not an empty directory"), std::string::npos);
    EXPECT_EQ(std::distance(fs::directory_iterator(s / "busy"), fs::directory_iterator{}), 1);
    // An empty directory may be made a machine; nothing is left beside it.
    fs::create_directories(s / "empty");
    Make(s / "empty");
    std::set<std::string> entries;
    // Lists the parent of the new machine, so a working directory left beside the target would
    // show as an extra name. "bin" comes from SetUp and "busy" from the refused attempt above.
    for (const auto& e : fs::directory_iterator(s.Path())) entries.insert(e.path().filename().string());
    EXPECT_EQ(entries, (std::set<std::string>{"bin", "busy", "empty"}));
}

TEST_F(NewMachine, ProgramsTheBuildLacksAreNamed) {
    options.programDir = s / "nothing";
    // Missing programs do not stop the machine from being made: Make still has to succeed, and the
    // gaps are told only in the notes it fills.
    Make(s / "m");
    std::string all;
    for (const auto& n : notes) all += n + "\n";
    EXPECT_NE(all.find("UNPACK.EXE"), std::string::npos);
    EXPECT_NE(all.find("VYRSH.EXE"), std::string::npos);
    EXPECT_NE(all.find("VIEW.EXE"), std::string::npos);
}

class DemoMachine : public NewMachine {
protected:
    void SetUp() override {
        // The base SetUp has to run first, since it writes the programs and sets the directory
        // that Make takes them from.
        NewMachine::SetUp();
        options.demo = true;
        Make(s / "demo");
    }
};

TEST_F(DemoMachine, HasTheKitsDiskettesAsMediaWithTheFirstInDriveA) {
    std::vector<std::string> names, labels;
    for (const auto& md : krn::Machine().media) {
        names.push_back(md.name);
        labels.push_back(md.label);
        EXPECT_EQ(md.size, 1457664u) << md.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"BRVK1", "BRVK2", "BRVK3", "DEBUG1", "DEBUG2"}));
    EXPECT_EQ(labels, (std::vector<std::string>{"VYR BRVK 1", "VYR BRVK 2", "VYR BRVK 3", "VYR DEBUG 1", "VYR DEBUG 2"}));
    EXPECT_EQ(krn::InsertedMedium('A'), "BRVK1");
    std::string label;
    std::uint32_t serial = 0;
    ASSERT_EQ(krn::QueryVolumeLabel('A', label, serial), 0u);
    EXPECT_EQ(label, "VYR BRVK 1");
    krn::FsAllocation a{};
    ASSERT_EQ(krn::QueryAllocation('A', a), 0u);
    // The first factor is widened to 64 bits, so the whole product is worked out in 64 bits. It
    // has to agree with the size given for each medium above.
    EXPECT_EQ(std::uint64_t{a.allocationUnits} * a.sectorsPerUnit * a.bytesPerSector, 1457664u);
    EXPECT_EQ(Read("A:\\DISK.NUM"), "3 3\r\n");
    EXPECT_EQ(Read("A:\\READ.ME"), Read("E:\\KIT\\READ.ME"));

    // The new diskette takes the place of BRVK1, so from here on the same A: paths read DEBUG2.
    ASSERT_EQ(krn::InsertMedium('A', "DEBUG2"), 0u);
    ASSERT_EQ(krn::QueryVolumeLabel('A', label, serial), 0u);
    EXPECT_EQ(label, "VYR DEBUG 2");
    EXPECT_EQ(KernelDescription("A:\\VYRKRNLD"), "@#Brenvik:2.45#@VYR Debug Kernel");
    // The retail kernel is at the level the debug diskettes match.
    EXPECT_EQ(KernelDescription("C:\\VYRKRNL"), "@#Brenvik:2.45#@VYR Kernel");
}

TEST_F(DemoMachine, HasTheDebugKitsDirectorySources) {
    for (const char* root : {"E:\\DEBUG", "D:\\VYRDEBUG"}) {
        EXPECT_EQ(KernelDescription(std::string(root) + "\\2_45\\VYRKRNLD"), "@#Brenvik:2.45#@VYR Debug Kernel");
        EXPECT_EQ(KernelDescription(std::string(root) + "\\2_40\\VYRKRNLD"), "@#Brenvik:2.40#@VYR Debug Kernel");
        krn::FileStatus st;
        // The exact code is asked for, so a failure of another kind does not pass as the file
        // being absent.
        EXPECT_EQ(krn::QueryPathInfo(std::string(root) + "\\2_45\\KELMORA.DOC", st), krn::err::FileNotFound);
    }
}

// Every directory below `dir` that holds files, deepest first, as the installer's walk hands
// them to the unpack utility.
void DirectoriesWithFiles(const std::string& dir, std::vector<std::string>& out) {
    krn::HDir h;
    krn::FindEntry e;
    bool files = false;
    // Subdirectories are collected first and walked after FindClose, so only one search is open at
    // a time however deep the tree goes.
    std::vector<std::string> subdirs;
    for (krn::Rc rc = krn::FindFirst(dir + "\\*", krn::attr::Directory, h, e); rc == 0; rc = krn::FindNext(h, e)) {
        // Following these two entries would lead the recursion back into the same directory or its
        // parent without end.
        if (e.name == "." || e.name == "..") continue;
        if (e.attributes & krn::attr::Directory) subdirs.push_back(dir + "\\" + e.name);
        else files = true;
    }
    krn::FindClose(h);
    for (const auto& d : subdirs) DirectoriesWithFiles(d, out);
    // Added after the subdirectories, which puts children before their parent. A directory that
    // holds only directories is left out, while `dir` itself is listed if it has files; the
    // callers skip that entry.
    if (files) out.push_back(dir);
}

TEST_F(DemoMachine, EveryDisketteUnpacksIntoTheKitsTree) {
    // Diskette by diskette, every directory is unpacked into the same place below D:\BRENVK21;
    // the result is the fixed-disk copy unpacked the same way.
    std::set<std::string> fromDiskettes;
    std::uint32_t written = 0;
    for (const char* medium : {"BRVK1", "BRVK2", "BRVK3"}) {
        ASSERT_EQ(krn::InsertMedium('A', medium), 0u);
        std::vector<std::string> dirs;
        DirectoriesWithFiles("A:", dirs);
        for (const auto& d : dirs) {
            if (d == "A:") continue;   // diskette 1's own files
            // Cutting two characters takes off "A:", so a directory A:\BOOK would go to
            // D:\BRENVK21\BOOK.
            std::string target = "D:\\BRENVK21" + d.substr(2);
            unpack::Totals t;
            std::vector<std::string> lines;
            krn::Rc rc = unpack::Unpack(d + "\\*", target, [&](std::string_view l) { lines.emplace_back(l); }, t);
            ASSERT_EQ(rc, 0u) << d << ": " << unpack::ErrorLine(rc);
            for (const auto& l : lines) {
                if (l[0] == '-') {
                    // A line that starts with '-' carries the path of a file written. The
                    // insertion fails if an earlier diskette or directory already wrote the same
                    // path.
                    EXPECT_TRUE(fromDiskettes.insert(l.substr(1)).second) << l;
                }
            }
            written += t.files;
        }
    }
    std::vector<std::string> dirs;
    DirectoriesWithFiles("E:\\KIT", dirs);
    std::uint32_t fromCopy = 0;
    for (const auto& d : dirs) {
        if (d == "E:\\KIT") continue;
        // Here six characters, "E:\KIT", are cut off, so E:\KIT\BOOK would go to E:\BRENVK21\BOOK.
        std::string target = "E:\\BRENVK21" + d.substr(6);
        unpack::Totals t;
        ASSERT_EQ(unpack::Unpack(d + "\\*", target, [](std::string_view) {}, t), 0u) << d;
        fromCopy += t.files;
    }
    EXPECT_EQ(written, fromCopy);
    // The counted files equal the distinct paths reported, so no file was counted without being
    // listed under a path of its own.
    EXPECT_EQ(written, fromDiskettes.size());
    EXPECT_GT(written, 100u);
    for (const char* f : {"C\\SAMPLES\\HELLO\\HELLO.C", "C\\SAMPLES\\CALC\\CALC.C", "VYRBIN\\VLINK.EXE",
                          "BOOK\\HVX.DLL", "QA\\BOOKCAT.ASC", "DLL\\QZCLSLST.DLL", "ICON\\UTILS.ICO"}) {
        std::string onD = Read(std::string("D:\\BRENVK21\\") + f);
        EXPECT_FALSE(onD.empty()) << f;
        EXPECT_EQ(onD, Read(std::string("E:\\BRENVK21\\") + f)) << f;
    }
    EXPECT_EQ(KernelDescription("D:\\BRENVK21\\VYRBIN\\VLINK.EXE"), "@#Brenvik:2.1#@Brenvik linker");
    std::string hello = Read("D:\\BRENVK21\\C\\SAMPLES\\HELLO\\HELLO.C");
    EXPECT_NE(hello.find("GxCreateMainWindow"), std::string::npos);
    EXPECT_EQ(std::count(hello.begin(), hello.end(), '\n'), std::count(hello.begin(), hello.end(), '\r'));
}

TEST_F(DemoMachine, DebugPackagesUnpackToTheInstallDrivesRoot) {
    unpack::Totals t;
    std::vector<std::string> lines;
    // The target is only the drive, so the directories in the results below come from the packages
    // themselves.
    ASSERT_EQ(unpack::Unpack("E:\\DEBUG\\2_45\\*.PAK", "D:", [&](std::string_view l) { lines.emplace_back(l); }, t), 0u);
    for (const char* f : {"D:\\VYR\\DLL\\GXWIN.SYM", "D:\\VYR\\DLL\\QZSHELL.SYM", "D:\\VYR\\APPS\\KELSYM.EXE",
                          "D:\\VYR\\APPS\\KELTRACE.EXE", "D:\\VYR\\DEBUG\\DLL\\GXWIN.DLL", "D:\\VYR\\DEBUG\\DLL\\GXMSG.DLL",
                          "D:\\VYRLDR", "D:\\VYRKRNL.SYM"}) {
        krn::FileStatus st;
        EXPECT_EQ(krn::QueryPathInfo(f, st), 0u) << f;
        EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("-") + f), lines.end()) << f;
    }
    // The list above has eight names, so the count shows that the packages wrote nothing else.
    EXPECT_EQ(t.files, 8u);
}

TEST_F(DemoMachine, TheDemoGetsTheBuildsFreshPrograms) {
    Spit(s / "fresh/install", "#!/bin/sh\necho new installer\n", true);
    Spit(s / "fresh/unpack", "#!/bin/sh\necho unpack\n", true);   // the same as on the machine
    std::vector<std::string> updated;
    std::string error;
    ASSERT_TRUE(vyr::UpdateDemoPrograms(s / "demo", s / "fresh", updated, error)) << error;
    // Sorted because the order in which the copies are updated is not part of the check.
    std::sort(updated.begin(), updated.end());
    // These are host paths: drive E lies under drives/e and diskette BRVK1 under media/brvk1, and
    // both hold the installer. The unpack program has the same contents as before and so is not
    // reported.
    EXPECT_EQ(updated, (std::vector<std::string>{s / "demo/drives/e/KIT/INSTALL.EXE", s / "demo/media/brvk1/INSTALL.EXE"}));
    // The update worked on the host directory, so the machine is opened again before its files are
    // read.
    ASSERT_TRUE(krn::OpenMachineAt(s / "demo", error)) << error;
    EXPECT_EQ(Read("A:\\INSTALL.EXE"), "#!/bin/sh\necho new installer\n");
    EXPECT_EQ(Read("E:\\KIT\\INSTALL.EXE"), "#!/bin/sh\necho new installer\n");
    std::string host;
    ASSERT_EQ(krn::ProgramHostPath("A:\\INSTALL.EXE", host), 0u);
    EXPECT_EQ(::access(host.c_str(), X_OK), 0);
}

}  // namespace
