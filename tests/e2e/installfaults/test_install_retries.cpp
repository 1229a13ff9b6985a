// Whole installs whose unpack runs fail, retried with Yes in the error dialog: where the retry
// unpacks (the target again, or the temporary directory beside it once a run had named a file)
// and what a retry through the temporary directory puts in place (every file the run wrote
// there, hidden and system ones too). The installer and its utility are this build's, on a
// machine made by `vyr new --demo`.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel/files.h"
#include "platform/kernel/machine.h"
#include "tests/support/installrun.h"
#include "tools/pack/pack.h"

namespace fs = std::filesystem;

namespace {

using namespace brv::test;

class InstallRetries : public InstallRun {};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// The last word of a command line of the utility: its destination.
std::string Destination(const std::string& arguments) { return arguments.substr(arguments.rfind(' ') + 1); }

// A stand-in utility that writes `output` and fails, each time it runs, after noting its
// arguments. Yes in the error dialog starts it again; the second run's destination tells a
// plain restart from one through the temporary directory: an error before any progress line
// restarts the same command, an error after one unpacks into the temporary directory.
struct RestartCase {
    const char* name;
    const char* output;      // what each run writes before it fails (printf %b escapes)
    bool throughTemporary;   // the second run unpacks into the temporary directory
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.name; }

class InstallRestarts : public InstallRetries, public ::testing::WithParamInterface<RestartCase> {};

TEST_P(InstallRestarts, YesRestartsTheRunWhereItsErrorCame) {
    const std::string log = base_ + "/runs.txt";
    {
        std::ofstream script(kit_ + "/BKXFER.EXE");
        script << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << log << "'\nprintf '%b' '" << GetParam().output
               << "'\nexit 1\n";
    }
    fs::permissions(kit_ + "/BKXFER.EXE", fs::perms::owner_all, fs::perm_options::add);
    const int rc = Run(kStart +
                           "click \"Sample Programs  (8.1MB)\"\n"
                           "menu \"Options\" \"Install\"\n"
                           "wait window 103\n"
                           "click \"Yes\"\n"
                           "wait window 103\n"
                           "click \"No\"\n"
                           "wait text #10 \"- Install failed on drive C\"\n" +
                           kExit,
                       "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    const std::vector<std::string> runs = Lines(ReadHost(log));
    ASSERT_EQ(runs.size(), 2u) << ReadHost(log);
    // The group's first directory, C\SAMPLES\BOOK, unpacked twice: the same files, to the target
    // or to the temporary directory beside it (its name's last letter made "_").
    const std::string target = "C:\\BRENVK21\\C\\SAMPLES\\BOOK", temporary = "C:\\BRENVK21\\C\\SAMPLES\\BOO_";
    EXPECT_EQ(Destination(runs[0]), target) << runs[0];
    EXPECT_EQ(Destination(runs[1]), GetParam().throughTemporary ? temporary : target) << runs[1];
    EXPECT_EQ(runs[0].substr(0, runs[0].rfind(' ')), runs[1].substr(0, runs[1].rfind(' ')));
    if (!GetParam().throughTemporary) {
        EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BRENVK21/C/SAMPLES/BOO_")) << "a plain restart made the temporary directory";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Errors, InstallRestarts,
    ::testing::Values(RestartCase{"BeforeAnyProgressLine", "SYS0005: Access is denied.\\r\\n", false},
                      RestartCase{"AfterAProgressLine",
                                  "-C:\\\\BRENVK21\\\\C\\\\SAMPLES\\\\BOOK\\\\GUIDE.INF\\r\\nSYS0005: Access is denied.\\r\\n",
                                  true}),
    [](const auto& info) { return std::string(info.param.name); });

// A second install of the tools whose new versions of two modules are a hidden file and a
// system file, the hidden one held open (deny-write) by this test: the utility cannot replace
// it, Yes retries through \BRENVK21\DL_, and both new modules are put in place from there,
// with their attributes; the temporary directory is gone.
TEST_F(InstallRetries, ARetryThroughTheTemporaryDirectoryPutsHiddenAndSystemFilesInPlace) {
    const std::string tools = kStart +
                              "click \"Development Tools  (9.9MB)\"\n"
                              "menu \"Options\" \"Install\"\n";
    ASSERT_EQ(Run(tools + "wait text #12 \"- Install successful on drive C\"\n" + kExitWithRestartNotice,
                  "E:\\KIT\\INSTALL.EXE"),
              0)
        << Output();
    struct NewModule {
        std::uint32_t attributes;
        std::string path, data;   // the installed module, its new contents
    };
    std::vector<NewModule> modules;
    for (const auto& e : fs::directory_iterator(kit_ + "/DLL")) {
        if (modules.size() == 2) break;
        std::vector<pack::Member> members;
        ASSERT_EQ(pack::Unpack(ReadHost(e.path()), members), 0u) << e.path();
        ASSERT_EQ(members.size(), 1u);
        NewModule m{modules.empty() ? krn::attr::Hidden : krn::attr::System,
                    "C:\\BRENVK21\\DLL\\" + Upper(members[0].name), "the new " + members[0].name + "\n"};
        members[0].attributes = m.attributes;
        members[0].data = m.data;
        std::string packed;
        ASSERT_EQ(pack::Pack(members, packed), 0u);
        std::ofstream(e.path(), std::ios::binary) << packed;
        modules.push_back(m);
    }
    ASSERT_EQ(modules.size(), 2u);

    std::string error;
    ASSERT_TRUE(krn::OpenMachineAt(dir_, error)) << error;
    krn::HFile held = krn::kNoFile;
    std::uint32_t action = 0;
    ASSERT_EQ(krn::Open(modules[0].path, held, action, 0, krn::open::OpenIfExists | krn::open::FailIfNew,
                        krn::mode::ReadOnly | krn::mode::DenyWrite),
              0u);
    const int rc = Run(tools +
                           "wait window 103\n"
                           "expect #290 contains \"Development Tools:\"\n"
                           "click \"Yes\"\n"
                           "wait text #12 \"- Install successful on drive C\"\n" +
                           kExitWithRestartNotice,
                       "E:\\KIT\\INSTALL.EXE");
    krn::Close(held);
    ASSERT_EQ(rc, 0) << Output();
    for (const NewModule& m : modules) {
        SCOPED_TRACE(m.path);
        std::string now;
        EXPECT_EQ(krn::ReadWholeFile(m.path, now), 0u);
        EXPECT_TRUE(now == m.data) << "the new version was not put in place (" << now.size() << " bytes there)";
        std::uint32_t attributes = 0;
        EXPECT_EQ(krn::QueryPathAttributes(m.path, attributes), 0u);
        EXPECT_EQ(attributes & (krn::attr::Hidden | krn::attr::System), m.attributes);
    }
    EXPECT_FALSE(fs::exists(dir_ + "/drives/c/BRENVK21/DL_")) << "the temporary directory is left";
    const char drives[3] = {0, 0, 'C'};
    ExpectInstalled(drives);
}

}  // namespace
