// Whole installs with the real installer on machines made by `vyr new --demo`, for what the
// installer decides between its steps: the free-space check, which ends at the first No, and
// the desktop step of a second install in the same run, which still handles a group the first
// install ticked (its `ticked` outlives the reset of the selection). Screens are compared whole
// with golden files in tests/e2e/install/golden (BRENVIK_UPDATE_SNAPSHOTS=1 rewrites them).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "platform/desktop/qz.h"
#include "platform/kernel/machine.h"
#include "tests/support/installrun.h"
#include "tests/support/waits.h"

namespace fs = std::filesystem;

namespace {

using namespace brv::test;

class InstallChecksE2E : public InstallRun {
protected:
    // Leaves `letter` room for 20,000 bytes more than it holds now.
    void MakeSmall(char letter, const std::string& cap) {
        std::uint64_t used = 0;
        for (const auto& e : fs::recursive_directory_iterator(dir_ + "/drives/" + std::string(1, static_cast<char>(std::tolower(letter)))))
            if (e.is_regular_file()) used += e.file_size();
        const std::string ini = ReadHost(dir_ + "/machine.ini");
        ASSERT_NE(ini.find("cap = " + cap), std::string::npos) << ini;
        std::ofstream(dir_ + "/machine.ini", std::ios::binary)
            << std::regex_replace(ini, std::regex("cap = " + cap), "cap = " + std::to_string(used + 20000));
    }
};

// D: and E: are both too small for the group aimed at each. The check warns for D: first;
// No ends the check there: no warning for E: follows, whether the check runs on leaving the
// drives dialog or on Install. Yes to each goes on to the next drive's warning.
TEST_F(InstallChecksE2E, TheFirstNoEndsTheFreeSpaceCheck) {
    MakeSmall('D', "104857600");
    MakeSmall('E', "314572800");
    ASSERT_FALSE(HasFatalFailure());
    const std::string toDAndE =
        "click \"Sample Programs  (8.1MB)\"\n"
        "click \"Online Information  (7.4MB)\"\n"
        "menu \"Options\" \"Set drives...\"\n"
        "wait window 100\n"
        "pick #210 \"D\"\n"
        "pick #211 \"E\"\n"
        "click \"OK\"\n";
    const int rc = Run(kStart + toDAndE +
                           "wait msgbox\n"
                           "expect msgbox contains \"on the D: drive.\"\n"
                           "click \"No\"\n"
                           "wait window 100\n"
                           "snapshot drives_after_no.txt\n"
                           // Yes to both: each drive is warned about, in letter order.
                           "click \"OK\"\n"
                           "wait msgbox\n"
                           "expect msgbox contains \"on the D: drive.\"\n"
                           "click \"Yes\"\n"
                           "wait msgbox\n"
                           "expect msgbox contains \"on the E: drive.\"\n"
                           "click \"Yes\"\n"
                           "wait gone 100\n"
                           // A further tick clears the confirmation: Install checks again.
                           "click \"Development Tools  (9.9MB)\"\n"
                           "menu \"Options\" \"Install\"\n"
                           "wait msgbox\n"
                           "expect msgbox contains \"on the D: drive.\"\n"
                           "click \"No\"\n"
                           "wait gone 610\n"
                           "snapshot main_after_no.txt\n" +
                           kExit,
                       "E:\\KIT\\INSTALL.EXE");
    ASSERT_EQ(rc, 0) << Output();
    ExpectGolden("drives_after_no.txt", "drives_after_no.txt");
    ExpectGolden("main_after_no.txt", "main_after_no.txt");
    EXPECT_FALSE(fs::exists(dir_ + "/drives/d/BRENVK21"));
    EXPECT_FALSE(fs::exists(dir_ + "/drives/e/BRENVK21"));
}

// Sample Programs is installed, then Development Tools alone in the same run. While the second
// install's utility is held at its first tools' directory, the test destroys one of the sample
// programs' desktop objects: the second install's desktop step makes it again, since the group
// stays ticked for the desktop after the first install's reset of the selection.
TEST_F(InstallChecksE2E, ASecondInstallInTheRunStillMakesTheObjectsOfAGroupTickedBefore) {
    const std::string real = base_ + "/unpack", gate = base_ + "/gate", passed = base_ + "/gate.passed";
    Put(unpack_, real);
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    {
        // The first run for the tools' VYRBIN waits until the test has written to the gate and
        // closed it.
        std::ofstream script(kit_ + "/BKXFER.EXE");
        script << "#!/bin/sh\n"
               << "case \"$*\" in *VYRBIN*) if [ ! -e '" << passed << "' ]; then : > '" << passed << "'; cat '" << gate
               << "' >/dev/null; fi;; esac\n"
               << "exec '" << real << "' \"$@\"\n";
    }
    fs::permissions(kit_ + "/BKXFER.EXE", fs::perms::owner_all, fs::perm_options::add);
    const pid_t run = Start(kStart +
                                "click \"Sample Programs  (8.1MB)\"\n"
                                "menu \"Options\" \"Install\"\n"
                                "wait text #10 \"- Install successful on drive C\"\n"
                                "expect unchecked \"Sample Programs  (8.1MB)\"\n"
                                "click \"Development Tools  (9.9MB)\"\n"
                                "menu \"Options\" \"Install\"\n"
                                "wait text #12 \"- Install successful on drive C\"\n" +
                                kExitWithRestartNotice,
                            "E:\\KIT\\INSTALL.EXE");
    // The utility opens the gate for reading once it has come that far: the open for writing
    // then succeeds.
    int held = -1;
    const bool atGate = WaitFor([&] { return (held = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
                                std::chrono::seconds(kRunSeconds));
    EXPECT_TRUE(atGate) << "the second install's utility never reached the tools' directory";
    std::string error;
    bool destroyed = false;
    if (atGate && krn::OpenMachineAt(dir_, error)) {
        const qz::Object hello = qz::FindObject("<BK_HELLO>");
        EXPECT_TRUE(hello) << "the first install made no <BK_HELLO>";
        destroyed = hello && qz::DestroyObject(hello);
    }
    if (held >= 0) ::close(held);
    ASSERT_EQ(Wait(run), 0) << Output();
    ASSERT_TRUE(destroyed) << error;
    EXPECT_TRUE(qz::FindObject("<BK_HELLO>")) << "the second install left out the group ticked before";
    EXPECT_TRUE(qz::FindObject("<BK_DEVTOOLS>"));
}

}  // namespace
