// The order in which a replacing write reaches the disk, seen in a system-call trace of a
// program that replaces files (replace_helper): the new contents are flushed while they are
// still under their temporary name, then renamed over the old file, then the directory is
// flushed. A writer killed at any moment cannot show a missing flush (the host keeps what the
// process wrote); only the order of the calls does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/atomicfile.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

using brv::test::TestMachine;
namespace fs = std::filesystem;

namespace {

std::string FindOnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "/usr/bin:/bin");
    std::string dir;
    while (std::getline(dirs, dir, ':'))
        if (!dir.empty() && ::access((dir + "/" + program).c_str(), X_OK) == 0) return dir + "/" + program;
    return "";
}

// One traced call: its name, its arguments as the trace shows them, and whether it answered 0.
struct Call {
    std::string name, args;
    bool ok = false;
};

std::vector<Call> ReadTrace(const std::string& text) {
    // "PID name(args) = result", the file handles shown with their paths ("4</dir/name>").
    static const std::regex line(R"(^\d+\s+(\w+)\((.*)\)\s+=\s+(-?\d+))");
    std::vector<Call> calls;
    std::istringstream in(text);
    std::string l;
    std::smatch m;
    while (std::getline(in, l))
        if (std::regex_search(l, m, line)) calls.push_back({m[1], m[2], m[3] == "0"});
    return calls;
}

// Where in `calls` the file `dir/leaf` was renamed into place from a temporary; answers the
// index (or -1) and the temporary's name.
int RenameInto(const std::vector<Call>& calls, const std::string& dir, const std::string& leaf, std::string& temp) {
    static const std::regex rename(R"(^\d+<([^>]*)>, \"([^\"]*)\", \d+<([^>]*)>, \"([^\"]*)\"(, \d+)?$)");
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::smatch m;
        if (!calls[i].ok || calls[i].name.rfind("renameat", 0) != 0 || !std::regex_match(calls[i].args, m, rename))
            continue;
        if (m[1] == dir && m[3] == dir && m[4] == leaf && krn::host::IsTempName(m[2].str())) {
            temp = m[2];
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Whether a call in [from, to) flushed the host file or directory `path`.
bool FlushedBetween(const std::vector<Call>& calls, std::size_t from, std::size_t to, const std::string& path) {
    for (std::size_t i = from; i < to && i < calls.size(); ++i)
        if (calls[i].ok && (calls[i].name == "fsync" || calls[i].name == "fdatasync") &&
            calls[i].args.ends_with("<" + path + ">"))
            return true;
    return false;
}

TEST(FlushOrder, TheNewContentsAreFlushedBeforeTheyReplaceTheOldFileAndTheDirectoryAfter) {
    const std::string strace = FindOnPath("strace");
    ASSERT_FALSE(strace.empty()) << "strace is not installed (./dev.sh installs it)";
    TestMachine m;
    m.File("C:\\DIR\\WRITTEN.TXT", "old").File("C:\\DIR\\COPIED.TXT", "old").File("C:\\SOURCE.TXT", "source").Open();
    const std::string trace = m.Root() + "/trace.txt";
    // A sanitizer build's leak check cannot run in a traced process: the helper goes without it.
    const std::string command = "ASAN_OPTIONS=\"$ASAN_OPTIONS${ASAN_OPTIONS:+:}detect_leaks=0\" '" + strace +
                                "' -f -y -e trace=fsync,fdatasync,rename,renameat,renameat2 -o '" + trace + "' '" +
                                brv::test::BuildProgram("replace_helper") +
                                "' 'write:C:\\DIR\\WRITTEN.TXT' 'copy:C:\\SOURCE.TXT:C:\\DIR\\COPIED.TXT'";
    const brv::test::ShellResult run = brv::test::RunShell(command, std::chrono::seconds(60));
    ASSERT_FALSE(run.timedOut);
    const std::string text = TestMachine::Slurp(trace);
    ASSERT_EQ(run.code, 0) << text;
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\DIR\\WRITTEN.TXT")), "the new contents\n");
    EXPECT_EQ(TestMachine::Slurp(m.Host("C:\\DIR\\COPIED.TXT")), "source");

    const std::vector<Call> calls = ReadTrace(text);
    const std::string dir = fs::canonical(m.Host("C:\\DIR")).string();
    for (const char* leaf : {"WRITTEN.TXT", "COPIED.TXT"}) {
        SCOPED_TRACE(std::string(leaf) + "\n" + text);
        std::string temp;
        const int renamed = RenameInto(calls, dir, leaf, temp);
        ASSERT_GE(renamed, 0) << "no rename of a temporary over it";
        EXPECT_TRUE(FlushedBetween(calls, 0, static_cast<std::size_t>(renamed), dir + "/" + temp))
            << "the new contents were not flushed before the rename";
        EXPECT_TRUE(FlushedBetween(calls, static_cast<std::size_t>(renamed) + 1, calls.size(), dir))
            << "the directory was not flushed after the rename";
    }
}

}  // namespace
