// The pieces of the Debian package that the build tree can show: the VYR programs' folder
// found from a host tool's own place (build tree and installed layout), each host tool's man
// page against its usage and the environment the code reads, and the bash completion of vyr
// against machines written by the kernel's own machine.ini writer.
#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/testmachine.h"
#include "tools/mkkit/programdir.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = BRENVIK_SOURCE_DIR;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command line; answers its exit code (-1 when it did not end normally) and its
// standard output.
int Shell(const std::string& command, std::string& out) {
    out.clear();
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return -1;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::set<std::string> Matches(const std::string& text, const std::regex& re) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), re), end; it != end; ++it) found.insert((*it)[1].str());
    return found;
}

// The lines of a man page's section NAME, up to the next section.
std::string Section(const std::string& page, const std::string& name) {
    const std::size_t from = page.find("\n.SH " + name + "\n");
    if (from == std::string::npos) return {};
    const std::size_t to = page.find("\n.SH ", from + 1);
    return page.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string ManPage(const std::string& tool) { return ReadFile(kSource + "/docs/man/" + tool + ".1"); }

class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/brenvik-package-XXXXXX";
        path_ = ::mkdtemp(pattern);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// --- The VYR programs' folder --------------------------------------------------------------

TEST(ProgramDirectory, TheBuildTreesFolderFirstThenTheInstalledOne) {
    TempDir t;
    const fs::path tree = t.Path() / "tree";
    const std::string self = (tree / "bin" / "vyr").string();
    const std::vector<std::string> candidates = mkkit::ProgramDirectoryCandidates(self);
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0], (tree / "vyr-programs").string());
    EXPECT_EQ(candidates[1], (tree / "lib" / "brenvik").string());

    // Neither there: the build tree's, where a missing program is reported as not built.
    EXPECT_EQ(mkkit::ProgramDirectoryFor(self), candidates[0]);
    // Installed: bin/ beside lib/brenvik/.
    fs::create_directories(candidates[1]);
    EXPECT_EQ(mkkit::ProgramDirectoryFor(self), candidates[1]);
    // A build tree wins over an installed folder beside it.
    fs::create_directories(candidates[0]);
    EXPECT_EQ(mkkit::ProgramDirectoryFor(self), candidates[0]);
    // A file of that name is no folder of programs.
    fs::remove(candidates[0]);
    std::ofstream(candidates[0]) << "x";
    EXPECT_EQ(mkkit::ProgramDirectoryFor(self), candidates[1]);
}

// The running program's own place decides (the test program is build/tests/package_test, so
// build/vyr-programs), not a folder of the current directory.
TEST(ProgramDirectory, FoundFromTheRunningProgramNotTheCurrentDirectory) {
    TempDir t;
    fs::create_directories(t.Path() / "vyr-programs");
    fs::create_directories(t.Path() / "lib" / "brenvik");
    const fs::path before = fs::current_path();
    fs::current_path(t.Path());
    const std::string running = mkkit::BuildProgramDirectory();
    fs::current_path(before);
    EXPECT_EQ(fs::path(running), fs::path(brv::test::BuildProgram("vyr")).parent_path().parent_path() / "vyr-programs");
}

// --- Man pages -------------------------------------------------------------------------------

const char* const kHostTools[] = {"vyr", "pack", "mkkit", "helpc", "msgc"};

TEST(ManPages, EveryHostToolOfTheBuildHasOne) {
    const fs::path bin = fs::path(brv::test::BuildProgram("vyr")).parent_path();
    std::set<std::string> tools, pages;
    for (const auto& e : fs::directory_iterator(bin)) tools.insert(e.path().filename().string());
    for (const auto& e : fs::directory_iterator(kSource + "/docs/man"))
        if (e.path().extension() == ".1") pages.insert(e.path().stem().string());
    EXPECT_EQ(tools, pages);
    EXPECT_EQ(tools, std::set<std::string>(std::begin(kHostTools), std::end(kHostTools)));
}

TEST(ManPages, VyrsPageHasEveryCommandOfItsUsageAndNoOther) {
    std::string usage;
    ASSERT_EQ(Shell(Quoted(brv::test::BuildProgram("vyr")) + " --help", usage), 0);
    const std::set<std::string> commands = Matches(usage, std::regex(R"(\n  vyr ([a-z]+) )"));
    ASSERT_GE(commands.size(), 1u) << usage;
    const std::string section = Section(ManPage("vyr"), "COMMANDS");
    ASSERT_FALSE(section.empty());
    const std::set<std::string> documented = Matches(section, std::regex(R"(\n\.TP\n\.B vyr ([a-z]+)[ \n])"));
    EXPECT_EQ(documented, commands) << usage;
    const std::set<std::string> synopsis = Matches(Section(ManPage("vyr"), "SYNOPSIS"), std::regex(R"(\n\.B vyr ([a-z]+)\n)"));
    EXPECT_EQ(synopsis, commands);
}

// Every environment variable the platform and the programs read is described, and no other.
TEST(ManPages, VyrsPageHasTheEnvironmentTheCodeReads) {
    std::set<std::string> read;
    const std::regex getenvCall(R"re(getenv\("([A-Z_]+)"\))re");
    for (const char* folder : {"platform", "tools", "install", "kelmora"}) {
        for (const auto& e : fs::recursive_directory_iterator(kSource + "/" + folder)) {
            const std::string ext = e.path().extension().string();
            if (ext != ".cpp" && ext != ".h") continue;
            for (const std::string& name : Matches(ReadFile(e.path()), getenvCall)) read.insert(name);
        }
    }
    ASSERT_TRUE(read.count("VYR_DISPLAY")) << "no getenv found: the source tree is not where it was built from";
    const std::set<std::string> documented =
        Matches(Section(ManPage("vyr"), "ENVIRONMENT"), std::regex(R"(\n\.TP\n\.B ([A-Z_]+)\n)"));
    EXPECT_EQ(documented, read);
}

// Each long option a tool's usage names (vyr's commands' own usages too) is on its page.
TEST(ManPages, EveryOptionOfAToolsUsageIsOnItsPage) {
    struct Usage {
        const char* tool;
        const char* args;
    };
    const Usage usages[] = {{"vyr", "--help"},   {"vyr", "run --help"},   {"vyr", "demo --help"},
                            {"vyr", "desk --help"}, {"pack", "--help"}, {"mkkit", "--help"},
                            {"helpc", "--help"}, {"msgc", "--help"}};
    const std::regex option(R"((--[a-z][a-z-]*))");
    for (const Usage& u : usages) {
        std::string text;
        Shell(Quoted(brv::test::BuildProgram(u.tool)) + " " + u.args + " 2>&1", text);
        ASSERT_NE(text.find("usage:"), std::string::npos) << u.tool << " " << u.args << ": " << text;
        // Roff writes a hyphen of an option as \-.
        std::string page = ManPage(u.tool);
        page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
        for (const std::string& o : Matches(text, option))
            EXPECT_NE(page.find(o), std::string::npos) << u.tool << " " << u.args << " names " << o;
        EXPECT_NE(page.find(".SH EXIT STATUS"), std::string::npos) << u.tool;
    }
}

// man renders every page without a warning, and vyr's page as shown names every command.
TEST(ManPages, RenderWithoutWarnings) {
    for (const char* tool : kHostTools) {
        const std::string page = kSource + "/docs/man/" + tool + ".1";
        std::string warnings, text;
        ASSERT_EQ(Shell("man --warnings -l " + Quoted(page) + " 2>&1 >/dev/null", warnings), 0) << tool;
        EXPECT_EQ(warnings, "") << tool;
        ASSERT_EQ(Shell("LC_ALL=C MANWIDTH=100 MAN_KEEP_FORMATTING= man -l " + Quoted(page) + " 2>/dev/null", text), 0);
        EXPECT_NE(text.find("NAME\n       " + std::string(tool) + " - "), std::string::npos) << text;
        if (std::string(tool) != "vyr") continue;
        std::string usage;
        ASSERT_EQ(Shell(Quoted(brv::test::BuildProgram("vyr")) + " --help", usage), 0);
        for (const std::string& command : Matches(usage, std::regex(R"(\n  vyr ([a-z]+) )")))
            EXPECT_NE(text.find("\n       vyr " + command + " "), std::string::npos) << command << "\n" << text;
    }
}

// --- Bash completion -------------------------------------------------------------------------

// The completions of the command line `words` (the last is the word being completed), one a
// line, from the completion script run in a plain bash.
std::vector<std::string> Complete(const std::vector<std::string>& words, const std::string& home = "") {
    std::string command = (home.empty() ? std::string() : "HOME=" + Quoted(home) + " ") + "bash --norc --noprofile -c " +
                          Quoted("source " + Quoted(kSource + "/tools/vyr/completion/vyr") +
                                 " && COMP_WORDS=(vyr \"$@\") && COMP_CWORD=$# && _vyr &&"
                                 " for c in \"${COMPREPLY[@]}\"; do printf '%s\\n' \"$c\"; done") +
                          " vyr";
    for (const std::string& w : words) command += " " + Quoted(w);
    std::string out;
    EXPECT_EQ(Shell(command + " 2>&1", out), 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

using Words = std::vector<std::string>;

TEST(Completion, CommandsAreThoseOfTheUsage) {
    std::string usage;
    ASSERT_EQ(Shell(Quoted(brv::test::BuildProgram("vyr")) + " --help", usage), 0);
    std::set<std::string> commands = Matches(usage, std::regex(R"(\n  vyr ([a-z]+) )"));
    commands.insert("--help");
    const Words offered = Complete({""});
    EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), commands);
    EXPECT_EQ(Complete({"de"}), (Words{"desk", "desktop", "demo"}));
    EXPECT_EQ(Complete({"new", "/tmp/x", "--"}), (Words{"--demo", "--level"}));
}

TEST(Completion, MachineDirectoriesDrivesAndMedia) {
    brv::test::TestMachine m;
    m.Removable('A').Removable('B').Medium("BRVK1", "VYR BRVK 1").Medium("BRVK2", "VYR BRVK 2")
        .Medium("DEBUG1", "VYR DEBUG 1").Insert('A', "BRVK1").Open();
    const std::string dir = m.Root();
    const fs::path parent = fs::path(dir).parent_path();
    const std::string name = fs::path(dir).filename().string();

    // The machine directory: directories only.
    std::ofstream((parent / (name + "-file")).string()) << "x";
    EXPECT_EQ(Complete({"insert", (parent / name).string()}), (Words{dir}));
    fs::remove(parent / (name + "-file"));

    // Removable drives only (C:, D: and E: are fixed); a lower-case letter completes too.
    EXPECT_EQ(Complete({"insert", dir, ""}), (Words{"A:", "B:"}));
    EXPECT_EQ(Complete({"eject", dir, "b"}), (Words{"B:"}));
    // Every medium of the machine, whichever drive it is in.
    EXPECT_EQ(Complete({"insert", dir, "A:", ""}), (Words{"BRVK1", "BRVK2", "DEBUG1"}));
    EXPECT_EQ(Complete({"insert", dir, "A:", "brvk"}), (Words{"BRVK1", "BRVK2"}));
    EXPECT_EQ(Complete({"eject", dir, "A:", ""}), Words{});
    // A machine directory below the home directory, written with ~ as the shell leaves it.
    EXPECT_EQ(Complete({"insert", "~/" + name, "A:", "D"}, parent.string()), (Words{"DEBUG1"}));

    // No machine there: nothing to offer, and no error.
    EXPECT_EQ(Complete({"insert", (parent / "none").string(), ""}), Words{});
    EXPECT_EQ(Complete({"insert", dir + "/drives", "A:", ""}), Words{});
}

// A machine.ini written by hand: CR LF line ends, other spacing and case, the last section a
// removable drive.
TEST(Completion, AHandWrittenMachineIni) {
    TempDir t;
    std::ofstream(t.Path() / "machine.ini", std::ios::binary)
        << "[machine]\r\nboot = C\r\n\r\n[medium Disk One]\r\ndir=media/one\r\n"
           "[drive C]\r\ndir = drives/c\r\n[Drive Q]\r\nRemovable=YES";
    EXPECT_EQ(Complete({"insert", t.Path().string(), ""}), (Words{"Q:"}));
    EXPECT_EQ(Complete({"insert", t.Path().string(), "Q:", ""}), (Words{"Disk One"}));
}

}  // namespace
