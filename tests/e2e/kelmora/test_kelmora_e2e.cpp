// kelmora from its command line to its exit code on machines made by `vyr new --demo`: keys on
// standard input, the whole console transcript against a golden file (tests/e2e/kelmora/golden,
// BRENVIK_UPDATE_SNAPSHOTS=1 rewrites them), the log and the files on the install drive.
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "platform/kernel/paths.h"
#include "tests/e2e/kelmora/session.h"
#include "tests/support/testmachine.h"

namespace fs = std::filesystem;
using kelme2e::Session;

namespace {

// Checks the debug kernel installer against a machine of each test's own, made in SetUp and also
// opened in the test process, so that krn:: calls see the drives the child program works on. Run
// pipes in all keys at once and suits runs with no diskette change; a Session waits for text
// between keys, so a test can change diskettes while the program waits. Has and
// ExpectLogMatchesConsole look at the member output, which Run fills itself; a Session test must
// copy s.Output() into it after Finish.
const std::string kProgram = "A:\\KELMORA.EXE";
const std::string kTypeC = "Type C to continue, or A to abort:";
// WaitFor searches only past what it matched before, so waiting for this prompt again needs a
// newly printed menu, not the one already seen.
const std::string kMenuPrompt = "[KELMORA]  Please input your selection:";

class KelmoraE2E : public ::testing::Test {
protected:
    void SetUp() override {
        vyr = brv::test::BuildProgram("vyr");
        // Built before this test (its CMake dependencies): missing is a fault.
        ASSERT_EQ(::access(vyr.c_str(), X_OK), 0) << "not built: " << vyr;
        char tmpl[] = "/tmp/kelmora-e2e-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        dir = base + "/m";
        std::string out;
        ASSERT_EQ(kelme2e::RunCommand({vyr, "new", dir, "--demo"}, out), 0) << out;
        std::string error;
        ASSERT_TRUE(krn::OpenMachineAt(dir, error)) << error;
        Insert("DEBUG1");
    }
    void TearDown() override {
        if (!base.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base);
    }

    // Changes the diskette through a separate vyr process, which also works while a Session's
    // program is waiting at a prompt. The ASSERT only returns from this helper: a test body that
    // calls it goes on, with the failure recorded.
    void Insert(const std::string& medium) {
        std::string out;
        ASSERT_EQ(kelme2e::RunCommand({vyr, "insert", dir, "A:", medium}, out), 0) << out;
    }
    // The program is started from drive A, so the diskette carrying it (DEBUG1, as SetUp leaves
    // it) must be in the drive when the command runs.
    std::vector<std::string> Command(std::vector<std::string> args) {
        std::vector<std::string> argv = {vyr, "run", dir, kProgram};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    int Run(std::vector<std::string> args, const std::string& keys) {
        return kelme2e::RunWithKeys(Command(std::move(args)), keys, output);
    }
    static std::string Read(const std::string& path) {
        std::string data;
        // A failed read gives a marker with the path in it instead of an empty text. Two different
        // paths that both fail therefore still compare unequal, as with C:\VYRKRNL against
        // A:\VYRKRNLD.
        return krn::ReadWholeFile(path, data) == 0 ? data : std::string("<missing " + path + ">");
    }
    static bool Exists(const std::string& path) {
        krn::FileStatus st;
        // Every error of the query counts as "not there", not just a missing file.
        return krn::QueryPathInfo(path, st) == 0;
    }
    std::string Log() const { return Read("C:\\kelmora.log"); }
    // The log holds exactly the program's own lines, in the order of the console (where the
    // commands' own output stands between them).
    void ExpectLogMatchesConsole() const {
        std::string log = Log();
        // An empty log would equal the empty text gathered from a console without tagged lines, so
        // it is ruled out first.
        EXPECT_FALSE(log.empty());
        std::string own;
        std::size_t start = 0;
        while (start < output.size()) {
            std::size_t end = output.find('\n', start);
            // A last line without a newline runs to the end of the text. With 12 bytes of output
            // and the last line at 5, end becomes 11, the line is the 7 bytes from 5 on, and start
            // becomes 12, which ends the loop.
            if (end == std::string::npos) end = output.size() - 1;
            // The tag is 10 bytes with its blank. Lines of the commands that the program runs lack
            // it and are passed over; the newline is copied along, so line ends are compared too.
            if (output.compare(start, 10, "[KELMORA] ") == 0) own += output.substr(start, end + 1 - start);
            start = end + 1;
        }
        EXPECT_TRUE(log == own) << "log:\n" << log << "\nconsole lines:\n" << own;
    }
    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }

    // The whole console transcript of the last run (`output`) against its golden file in
    // tests/e2e/kelmora/golden, named after the test (and `part` where a test has several runs);
    // BRENVIK_UPDATE_SNAPSHOTS=1 rewrites it. What differs from run to run stands for itself:
    // the machine's host directory as <MACHINE>, the programs' build time as <BUILT>.
    void ExpectTranscript(const std::string& part = "") const {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string file = std::string(BRENVIK_SOURCE_DIR) + "/tests/e2e/kelmora/golden/" + info->name() +
                                 (part.empty() ? "" : "_" + part) + ".txt";
        std::string text = output;
        for (std::size_t at; (at = text.find(base)) != std::string::npos;) text.replace(at, base.size(), "<MACHINE>");
        static const std::regex built("(Version [0-9.]+ )[A-Z][a-z][a-z] [ 0-9][0-9] [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2}");
        text = std::regex_replace(text, built, "$1<BUILT>");
        if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) {
            fs::create_directories(fs::path(file).parent_path());
            std::ofstream(file, std::ios::binary) << text;
        }
        std::ifstream in(file, std::ios::binary);
        ASSERT_TRUE(in) << "no golden transcript " << file << " (BRENVIK_UPDATE_SNAPSHOTS=1 writes it)\n" << text;
        const std::string golden{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(text == golden) << file << ": " << FirstDifference(text, golden) << "\nthe whole transcript:\n"
                                    << text;
    }
    // The first line where `text` and `golden` differ, both versions.
    static std::string FirstDifference(const std::string& text, const std::string& golden) {
        std::istringstream a(text), b(golden);
        std::string x, y;
        for (int line = 1;; ++line) {
            const bool more = static_cast<bool>(std::getline(a, x)), moreGolden = static_cast<bool>(std::getline(b, y));
            if (!more && !moreGolden) return "they differ only at the end of the last line";
            if (!more || !moreGolden || x != y)
                return "line " + std::to_string(line) + " is\n  " + (more ? x : "<none>") + "\nnot\n  " +
                       (moreGolden ? y : "<none>");
        }
    }

    // The demo machine's directory source D:\VYRDEBUG, one subdirectory per kernel level.
    void DirectorySource() {
        // The subdirectory is named after the kernel level with an underscore for the dot: 2.45 is
        // 2_45. As in Insert, a failure here returns only from the helper.
        ASSERT_TRUE(Exists("D:\\VYRDEBUG\\2_45\\VYRKRNLD")) << "the demo machine has no directory source";
    }

    // Command and Insert both read dir when called, so assigning it turns them to another machine;
    // base stays the root that TearDown removes.
    std::string vyr, base, dir, output;
};

TEST_F(KelmoraE2E, UsageAndExitCode2) {
    EXPECT_EQ(Run({}, ""), 2);
    ExpectTranscript();
    EXPECT_FALSE(Exists("C:\\kelmora.log"));
}

TEST_F(KelmoraE2E, ExitAtOnceAndTheFrame) {
    EXPECT_EQ(Run({"c"}, "E"), 1);
    ExpectTranscript();
    ExpectLogMatchesConsole();
    EXPECT_NE(Log().find("╚════════╧"), std::string::npos);
}

TEST_F(KelmoraE2E, CodePage437MachineGetsSingleBytes) {
    std::string text;
    {
        std::FILE* f = std::fopen((dir + "/machine.ini").c_str(), "rb");
        ASSERT_NE(f, nullptr);
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    std::size_t at = text.find("[machine]");
    ASSERT_NE(at, std::string::npos);
    std::size_t cp = text.find("codepage");
    if (cp != std::string::npos) {
        std::size_t end = text.find('\n', cp);
        text.replace(cp, end - cp, "codepage = 437");
    } else {
        text.insert(text.find('\n', at) + 1, "codepage = 437\n");
    }
    std::FILE* f = std::fopen((dir + "/machine.ini").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);

    EXPECT_EQ(Run({"C"}, "E"), 1);
    ExpectTranscript();   // the frame in single bytes of code page 437
    EXPECT_FALSE(Has("╔"));
    EXPECT_NE(Log().find("\xC8\xCD"), std::string::npos);
}

TEST_F(KelmoraE2E, DisketteSourceUtilitiesAndGx) {
    Session s(Command({"c"}));
    ASSERT_TRUE(s.WaitFor(kMenuPrompt)) << s.Output();
    s.Send("3");   // GX before the utilities: refused
    ASSERT_TRUE(s.WaitFor("You must install the utility / symbol files before debug GX")) << s.Output();
    ASSERT_TRUE(s.WaitFor(kMenuPrompt));
    s.Send("1");
    ASSERT_TRUE(s.WaitFor("Insert 'Brenvik Debug Diskette 1' in drive A.")) << s.Output();
    ASSERT_TRUE(s.WaitFor(kTypeC));
    s.Send("c");
    ASSERT_TRUE(s.WaitFor("Debug Utilities / Symbols Installation Complete !")) << s.Output();
    ASSERT_TRUE(s.WaitFor(kMenuPrompt));
    s.Send("3");
    ASSERT_TRUE(s.WaitFor("Insert 'Brenvik Debug Diskette 1'in drive A.")) << s.Output();
    s.Send("c");
    ASSERT_TRUE(s.WaitFor("Press any key to continue")) << s.Output();
    s.Send(" 5");
    ASSERT_TRUE(s.WaitFor("Press any key to continue")) << s.Output();
    s.Send(" E");
    EXPECT_EQ(s.Finish(), 0) << s.Output();
    output = s.Output();
    ExpectTranscript();
    for (const char* f : {"C:\\VYR\\DEBUG\\DLL\\GXDD.SYS", "C:\\VYR\\DEBUG\\DLL\\KDCOM.SYS", "C:\\VYR\\DLL\\GXWIN.SYM",
                          "C:\\VYR\\APPS\\KELSYM.EXE", "C:\\VYR\\APPS\\KELTRACE.EXE", "C:\\VYR\\DEBUG\\DLL\\GXWIN.DLL"})
        EXPECT_TRUE(Exists(f)) << f;
    ExpectLogMatchesConsole();
}

TEST_F(KelmoraE2E, DisketteSourceKernelWrongDisketteThenRightOneThenRestore) {
    const std::string retail = Read("C:\\VYRKRNL");
    const std::string loader = Read("C:\\VYRLDR");
    Session s(Command({"C"}));
    ASSERT_TRUE(s.WaitFor(kMenuPrompt)) << s.Output();
    s.Send("2");
    ASSERT_TRUE(s.WaitFor("Insert 'Brenvik Debug Diskette 2' in drive A.")) << s.Output();
    ASSERT_TRUE(s.WaitFor(kTypeC));
    s.Send("c");   // diskette 1 is still in the drive
    ASSERT_TRUE(s.WaitFor("[KELMORA]  Incorrect diskette")) << s.Output();
    ASSERT_TRUE(s.WaitFor(kTypeC));
    Insert("DEBUG2");
    s.Send("C");
    ASSERT_TRUE(s.WaitFor("Debug Kernel Installation Complete !")) << s.Output();
    ASSERT_TRUE(s.WaitFor("Press any key to continue"));
    s.Send(" 4");
    ASSERT_TRUE(s.WaitFor("Retail Kernel Restoration Complete !")) << s.Output();
    ASSERT_TRUE(s.WaitFor(kMenuPrompt));
    // Restored: the kernel row is blank again; leave.
    s.Send("e");
    EXPECT_EQ(s.Finish(), 0) << s.Output();
    output = s.Output();
    ExpectTranscript();
    EXPECT_TRUE(Read("C:\\VYRKRNL") == retail);
    EXPECT_TRUE(Read("C:\\VYRLDR") == loader);
    EXPECT_FALSE(Exists("C:\\VYRKRNL.RTL"));
    EXPECT_FALSE(Exists("C:\\VYRLDR.RTL"));
    ExpectLogMatchesConsole();
}

// Diskette 2 with its kernel package damaged near the end (in the last member's data): the
// unpack is refused and puts none of the package's files in place, so the loader on C: stays
// the old one beside whatever the run had done before.
TEST_F(KelmoraE2E, ADamagedKernelPackageChangesNoneOfItsFiles) {
    // A loader of its own, so that the package's one would show.
    const std::string loader = "the old loader";
    ASSERT_EQ(krn::SetPathAttributes("C:\\VYRLDR", 0), 0u);
    ASSERT_EQ(krn::WriteWholeFile("C:\\VYRLDR", loader), 0u);
    const bool hadSymbols = Exists("C:\\VYRKRNL.SYM");
    const krn::MediumConfig* debug2 = krn::Machine().Medium("DEBUG2");
    ASSERT_NE(debug2, nullptr);
    fs::path package;
    for (const auto& e : fs::directory_iterator(debug2->hostDir))
        if (krn::SameName(e.path().filename().string(), "VYRKRNL.PAK")) package = e.path();
    ASSERT_FALSE(package.empty());
    {
        std::fstream f(package, std::ios::in | std::ios::out | std::ios::binary);
        f.seekg(-20, std::ios::end);
        char c = 0;
        f.get(c);
        f.seekp(-20, std::ios::end);
        f.put(static_cast<char>(c ^ 0x5A));
    }
    Session s(Command({"C"}));
    ASSERT_TRUE(s.WaitFor(kMenuPrompt)) << s.Output();
    Insert("DEBUG2");
    s.Send("2c");
    ASSERT_TRUE(s.WaitFor("Press any key to continue")) << s.Output();
    s.Send(" ");
    ASSERT_TRUE(s.WaitFor(kMenuPrompt));
    s.Send("E");
    s.Finish();
    output = s.Output();
    // The refusal, after the package's two files were announced.
    ExpectTranscript();
    EXPECT_TRUE(Read("C:\\VYRLDR") == loader);
    EXPECT_EQ(Exists("C:\\VYRKRNL.SYM"), hadSymbols);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(krn::Machine().Drive('C')->hostDir))
        if (e.path().filename().string().starts_with(".~vyr")) left.push_back(e.path().filename().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(KelmoraE2E, DisketteSourceKernelInstalledAndAbortAtPrompt) {
    const std::string retail = Read("C:\\VYRKRNL");
    Session s(Command({"C"}));
    ASSERT_TRUE(s.WaitFor(kMenuPrompt)) << s.Output();
    Insert("DEBUG2");
    s.Send("2c");
    ASSERT_TRUE(s.WaitFor("Press any key to continue")) << s.Output();
    s.Send(" ");
    ASSERT_TRUE(s.WaitFor(kMenuPrompt));
    s.Send("2");   // a second time: the saved retail kernel refuses it
    ASSERT_TRUE(s.WaitFor("Debug kernel may already be installed")) << s.Output();
    ASSERT_TRUE(s.WaitFor(kMenuPrompt));
    s.Send("1");
    ASSERT_TRUE(s.WaitFor(kTypeC)) << s.Output();
    s.Send("A");
    ASSERT_TRUE(s.WaitFor(kMenuPrompt));
    s.Send("E");
    EXPECT_EQ(s.Finish(), 2) << s.Output();
    output = s.Output();
    ExpectTranscript();
    EXPECT_TRUE(Read("C:\\VYRKRNL.RTL") == retail);
    Insert("DEBUG2");
    EXPECT_TRUE(Read("C:\\VYRKRNL") == Read("A:\\VYRKRNLD"));
    EXPECT_TRUE(Exists("C:\\VYRKRNL.SYM"));   // unpacked from the kernel package
    EXPECT_TRUE(Exists("C:\\VYRLDR.RTL"));
}

TEST_F(KelmoraE2E, DirectorySourceMatchingLevel) {
    DirectorySource();
    EXPECT_EQ(Run({"-v", "c", "-sD:\\VYRDEBUG"}, "12 E"), 0);
    ExpectTranscript();
    EXPECT_TRUE(Exists("C:\\VYR\\DEBUG\\DLL\\GXDD.SYS"));
    EXPECT_TRUE(Read("C:\\VYRKRNL") == Read("D:\\VYRDEBUG\\2_45\\VYRKRNLD"));
    ExpectLogMatchesConsole();
}

// Every option from the directory source in one run: utilities, kernel, GX, then both restores.
TEST_F(KelmoraE2E, DirectorySourceEveryOption) {
    DirectorySource();
    const std::string retail = Read("C:\\VYRKRNL");
    const std::string loader = Read("C:\\VYRLDR");
    // The kernel, GX and GX-restore scripts each end waiting for a key.
    EXPECT_EQ(Run({"C", "-sD:\\VYRDEBUG\\"}, "12 3 45 E"), 0) << output;
    // Each restore blanks the install option it undoes in the last menu.
    ExpectTranscript();
    for (const char* f : {"C:\\VYR\\DEBUG\\DLL\\GXDD.SYS", "C:\\VYR\\DEBUG\\DLL\\GXWIN.DLL", "C:\\VYR\\DLL\\GXWIN.SYM",
                          "C:\\VYR\\APPS\\KELSYM.EXE", "C:\\VYRKRNL.SYM"})
        EXPECT_TRUE(Exists(f)) << f;
    EXPECT_TRUE(Read("C:\\VYRKRNL") == retail);
    EXPECT_TRUE(Read("C:\\VYRLDR") == loader);
    EXPECT_FALSE(Exists("C:\\VYRKRNL.RTL"));
    EXPECT_FALSE(Exists("C:\\VYRLDR.RTL"));
    ExpectLogMatchesConsole();
}

TEST_F(KelmoraE2E, DirectorySourceWithoutTheLevelSubdirectory) {
    ASSERT_EQ(krn::CreateDir("D:\\ONLY240"), 0u);
    ASSERT_EQ(krn::CreateDir("D:\\ONLY240\\2_40"), 0u);
    EXPECT_EQ(Run({"C", "-v", "/SD:\\ONLY240\\"}, "E"), 3);
    ExpectTranscript();
    ExpectLogMatchesConsole();
}

TEST_F(KelmoraE2E, DirectorySourceUnreadableRetailKernel) {
    DirectorySource();
    ASSERT_EQ(krn::SetPathAttributes("C:\\VYRKRNL", 0), 0u);
    ASSERT_EQ(krn::WriteWholeFile("C:\\VYRKRNL", "not a kernel"), 0u);
    EXPECT_EQ(Run({"C", "-sD:\\VYRDEBUG"}, "E"), 3);
    ExpectTranscript();
}

// A machine whose retail kernel is at 2.40: the diskettes (2.45) do not match it, the 2_40
// subdirectory (a 16-bit header) does.
TEST_F(KelmoraE2E, OtherKernelLevel) {
    std::string m240 = base + "/m240", out;
    ASSERT_EQ(kelme2e::RunCommand({vyr, "new", m240, "--demo", "--level", "2.40"}, out), 0) << out;
    dir = m240;
    std::string error;
    ASSERT_TRUE(krn::OpenMachineAt(dir, error)) << error;
    // Started from a copy on C:, as diskette 2 carries no program.
    Insert("DEBUG1");
    ASSERT_EQ(krn::CopyFile("A:\\KELMORA.EXE", "C:\\KELMORA.EXE", 0), 0u);
    Insert("DEBUG2");
    std::vector<std::string> fromC = {vyr, "run", dir, "C:\\KELMORA.EXE", "C"};
    EXPECT_EQ(kelme2e::RunWithKeys(fromC, "2cE", output), 1) << output;
    ExpectTranscript("diskettes");
    EXPECT_FALSE(Exists("C:\\VYRKRNL.RTL"));

    fromC.push_back("-sD:\\VYRDEBUG");
    EXPECT_EQ(kelme2e::RunWithKeys(fromC, "2 E", output), 0) << output;
    ExpectTranscript("directory");
    EXPECT_TRUE(Read("C:\\VYRKRNL") == Read("D:\\VYRDEBUG\\2_40\\VYRKRNLD"));
    EXPECT_TRUE(Exists("C:\\VYRKRNL.RTL"));
}

TEST_F(KelmoraE2E, UnsafeSourcePathIsRefused) {
    EXPECT_EQ(Run({"C", "-sD:\\VYRDEBUG&del"}, "E"), 2);
    ExpectTranscript();
}

TEST_F(KelmoraE2E, SecondRunReplacesTheLog) {
    EXPECT_EQ(Run({"C"}, "E"), 1);
    EXPECT_EQ(Run({"C"}, "7E"), 1);
    ExpectTranscript();
    ExpectLogMatchesConsole();
    std::string log = Log();
    EXPECT_NE(log.find("Invalid option, please make another selection:"), std::string::npos);
    EXPECT_EQ(log.find("VYR Brenvik Debug Kernel Installation Utility"), log.rfind("VYR Brenvik Debug Kernel Installation Utility"));
}

}  // namespace
