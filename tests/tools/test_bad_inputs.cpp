// Every tool and program given, where it takes a file, a directory, a path that does not
// exist, an empty file and a file it may not read: each ends with its message and its exit
// code, never with a signal or a hang (an exception that reached `main` aborts, signal 6).
//
// The runs are made as an unprivileged user when the test runs as root (root reads any file),
// so that the file without read permission is one for the tool too.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/testmachine.h"
#include "tests/tools/run.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

enum Kind { Directory, Missing, Empty, Unreadable };
const char* const kKindName[] = {"a directory", "a missing path", "an empty file", "a file without read permission"};

// What a run must end with: the exit code and a piece of its message (compared without case).
struct Expect {
    int code;
    const char* says;
};

struct Case {
    const char* tool;
    // The command line; "{X}" stands for the input, "{OUT}" for a fresh output path, "{M}" for
    // the machine directory.
    std::vector<std::string> args;
    const char* host;       // "host": X is a host path; "vyr": X is a file on the machine's C:
    const char* scenario;   // "": none; "{X}": VYR_SCENARIO is the input
    Expect expect[4];       // by Kind
};

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

class BadInputs : public ::testing::Test {
protected:
    void SetUp() override {
        vyr = brv::test::BuildProgram("vyr");
        if (::access(vyr.c_str(), X_OK) != 0) GTEST_SKIP() << "the machine tool is not built (" << vyr << ")";
        char tmpl[] = "/tmp/bad-inputs-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        asRoot = ::geteuid() == 0;
        ::chmod(base.c_str(), 0755);   // the unprivileged runs reach the inputs

        // Host inputs; a machine directory for each, its machine.ini being that input.
        for (const std::string& dir : {base + "/in", base + "/machines"}) fs::create_directories(dir);
        MakeInputs(base + "/in/", "x");
        for (const char* k : {"dir", "missing", "empty", "unreadable"}) fs::create_directories(base + "/machines/" + k);
        MakeInputs(base + "/machines/", "machine.ini", true);

        // A machine with the inputs on C:, and owned by the user who runs the programs.
        machine = base + "/m";
        brv::test::ProgramRun make;
        make.argv = {vyr, "new", machine, "--demo"};
        ASSERT_EQ(brv::test::Describe(brv::test::RunProgram(make)), "exit 0");
        make.argv = {vyr, "insert", machine, "A:", "DEBUG1"};
        ASSERT_EQ(brv::test::Describe(brv::test::RunProgram(make)), "exit 0");
        const std::string c = machine + "/drives/c/";
        fs::create_directories(c + "ADIR");
        std::ofstream(c + "EMPTY");
        std::ofstream(c + "UNREADABLE") << "text\r\n";
        fs::create_directories(base + "/out");
        if (asRoot) {
            for (const auto& e : fs::recursive_directory_iterator(machine)) Own(e.path().string());
            Own(machine);
            Own(base + "/out");
        }
        ::chmod((c + "UNREADABLE").c_str(), 0);
        if (asRoot) {
            ASSERT_EQ(::lchown((c + "UNREADABLE").c_str(), 0, 0), 0);
        }
    }
    void TearDown() override {
        if (!base.empty() && !std::getenv("BRENVIK_KEEP_MACHINES")) fs::remove_all(base);
    }
    static void Own(const std::string& path) { ASSERT_EQ(::lchown(path.c_str(), kNobody, kNobody), 0) << path; }

    // dir/NAME... for each kind: under `parent` + kind for machines, else `parent` + kind name.
    void MakeInputs(const std::string& parent, const std::string& name, bool inDirs = false) {
        auto at = [&](const char* kind) { return inDirs ? parent + kind + "/" + name : parent + kind; };
        fs::create_directories(at("dir"));
        std::ofstream(at("empty"));
        std::ofstream(at("unreadable")) << "[machine]\nboot = C\n";
        ::chmod(at("unreadable").c_str(), 0);
    }
    std::string Input(const Case& c, Kind k) const {
        static const char* const hostName[] = {"dir", "missing", "empty", "unreadable"};
        static const char* const vyrName[] = {"ADIR", "MISSING", "EMPTY", "UNREADABLE"};
        if (std::string(c.host) == "vyr") return std::string("C:\\") + vyrName[k];
        if (std::string(c.host) == "machine") return base + "/machines/" + hostName[k];
        return base + "/in/" + hostName[k];
    }
    brv::test::ProgramEnd Run(const Case& c, Kind k, int n) {
        const std::string x = Input(c, k), out = base + "/out/" + std::to_string(n);
        brv::test::ProgramRun run;
        run.argv = {std::string(c.tool) == "vyr" ? vyr : brv::test::BuildProgram(c.tool)};
        for (std::string a : c.args) {
            for (auto [from, to] : {std::pair<std::string, std::string>{"{X}", x}, {"{OUT}", out}, {"{M}", machine}})
                if (std::size_t at = a.find(from); at != std::string::npos) a.replace(at, from.size(), to);
            run.argv.push_back(a);
        }
        if (std::string(c.scenario) == "{X}") run.env = {{"VYR_DISPLAY", "headless"}, {"VYR_SCENARIO", x}};
        run.directory = base;
        if (asRoot) run.user = kNobody;
        return brv::test::RunProgram(run);
    }

    std::string vyr, base, machine;
    bool asRoot = false;
};

TEST_F(BadInputs, EveryToolEndsWithItsMessageAndCode) {
    const Case cases[] = {
        // Host tools: exit code 1 and the reason.
        {"pack", {"-t", "{X}"}, "host", "",
         {{1, "is a directory"}, {1, "no such file"}, {1, "SYS1900: The file is not a packed file."},
          {1, "permission denied"}}},
        // A directory and an empty file are things to pack.
        {"pack", {"{OUT}", "{X}"}, "host", "", {{0, ""}, {1, "no such file"}, {0, ""}, {1, "permission denied"}}},
        {"helpc", {"{X}", "{OUT}"}, "host", "",
         {{1, "is a directory"}, {1, "no such file"}, {1, "no panels"}, {1, "permission denied"}}},
        {"msgc", {"{X}", "{OUT}"}, "host", "",
         {{1, "is a directory"}, {1, "no such file"}, {1, "no messages"}, {1, "permission denied"}}},
        {"mkkit", {"--kit", "{X}", "{OUT}"}, "host", "",
         {{1, "the kit has no devkit/KIT.txt"}, {1, "does not exist"}, {1, "is a file, not a directory"},
          {1, "is a file, not a directory"}}},
        {"vyr", {"shell", "{X}", "dir"}, "host", "",
         {{1, "is no machine"}, {1, "is no machine"}, {1, "is a file, not a machine directory"},
          {1, "is a file, not a machine directory"}}},
        // A machine directory whose machine.ini is the input.
        {"vyr", {"desk", "{X}"}, "machine", "",
         {{1, "machine.ini"}, {1, "is no machine"}, {1, "boot drive C: is not defined"}, {1, "permission denied"}}},
        // VYR programs on a machine: the unpack utility and the command shell end with the
        // system's error number, as they report it on their error line.
        {"vyr", {"run", "{M}", "UNPACK", "{X}", "D:\\OUT"}, "vyr", "",
         {{2, "SYS0002: "}, {2, "SYS0002: "}, {0, "1 file(s) written."}, {5, "SYS0005: Access is denied."}}},
        {"vyr", {"shell", "{M}", "type {X}"}, "vyr", "",
         {{5, "SYS0005: Access is denied."}, {2, "SYS1009: File not found: C:\\MISSING"}, {0, ""},
          {5, "SYS0005: Access is denied."}}},
        // kelmora's -s directory fails its start-up level check whatever it is: code 3.
        {"vyr", {"run", "{M}", "A:\\KELMORA.EXE", "c", "-s{X}"}, "vyr", "",
         {{3, "No debug files to match the version of c:\\VYRKRNL"}, {3, "No debug files to match"},
          {3, "No debug files to match"}, {3, "No debug files to match"}}},
        // The installer's scenario; an empty one ends before the program does: code 3 with the
        // screen of that moment.
        {"vyr", {"run", "{M}", "E:\\KIT\\INSTALL.EXE"}, "host", "{X}",
         {{2, "cannot read the scenario"}, {2, "cannot read the scenario"}, {3, "active: #101"},
          {2, "cannot read the scenario"}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        for (Kind k : {Directory, Missing, Empty, Unreadable}) {
            std::string what = std::string(c.tool);
            for (const std::string& a : c.args) what += " " + a;
            what += std::string(" on ") + kKindName[k];
            const brv::test::ProgramEnd end = Run(c, k, n++);
            const Expect& e = c.expect[k];
            EXPECT_EQ(brv::test::Describe(end), "exit " + std::to_string(e.code)) << what << "\n" << end.output;
            EXPECT_NE(Lower(end.output).find(Lower(e.says)), std::string::npos)
                << what << ": says \"" << e.says << "\"?\n" << end.output;
            EXPECT_EQ(end.output.find("terminate called"), std::string::npos) << what << "\n" << end.output;
        }
    }
}

}  // namespace

namespace {

// What the tools' own code did not foresee ends the same way: started in a directory that is
// gone, pack cannot name its members relative to it, and says so.
TEST(ToolGuard, AnErrorNoCheckForesawIsAMessageNotAnAbort) {
    const std::string pack = brv::test::BuildProgram("pack");
    if (::access(pack.c_str(), X_OK) != 0) GTEST_SKIP() << "pack is not built";
    char tmpl[] = "/tmp/tool-guard-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string gone = std::string(tmpl) + "/gone";
    fs::create_directories(gone);
    brv::test::ProgramRun run;
    run.argv = {"/bin/sh", "-c", "cd \"$1\" && rmdir \"$1\" && exec \"$2\" \"$3\" x.txt", "sh", gone, pack,
                std::string(tmpl) + "/out.pak"};
    const brv::test::ProgramEnd end = brv::test::RunProgram(run);
    EXPECT_EQ(brv::test::Describe(end), "exit 1") << end.output;
    EXPECT_TRUE(end.output.starts_with("pack: ")) << end.output;
    EXPECT_NE(end.output.find("current path"), std::string::npos) << end.output;
    EXPECT_FALSE(fs::exists(std::string(tmpl) + "/out.pak"));
    fs::remove_all(tmpl);
}

}  // namespace
