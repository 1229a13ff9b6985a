// UpdateConfiguration on a throw-away machine. A stand-in for the transfer dialog runs on a
// window thread of its own: it answers the report message by recording the report and giving
// the answer the test chose, as the error dialog would (ErrorAnswer, and AbortInstall on No).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "install/config/configupdate.h"
#include "install/state.h"
#include "platform/kernel/files.h"
#include "platform/window/gx.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

using brv::test::TestMachine;

// The message carries the text as a pointer, so the report keeps its own copy. The group and the
// code travel as the low and high halves of the second parameter.
struct Report {
    std::string text;
    std::uint16_t group;
    std::uint16_t code;
};

// Filled on the window thread and read on the test's thread without a lock. This relies on the
// update waiting for each answer, so a test must look at the reports only after
// UpdateConfiguration has returned.
std::vector<Report> g_reports;
std::vector<int> g_answers;                  // answers in order; Yes once they run out
std::function<void()> g_beforeAnswer;        // what the "user" does before answering

gx::Reply TESTTRANSFERPROC(gx::Window hwnd, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    if (msg == MsgReportError) {
        g_reports.push_back({gx::PointerFromParam<const char>(param1), gx::Low16(param2), gx::High16(param2)});
        // The report is already stored, so the size is its number counted from 1. With answers {0,
        // 1}, the first report gets 0, the second 1, and a third falls back to 1.
        int answer = g_reports.size() <= g_answers.size() ? g_answers[g_reports.size() - 1] : 1;
        // Runs after the report is stored, so the hook can tell by the count which one it is
        // handling, and before the reply, so its changes are in place when the update tries again.
        if (g_beforeAnswer) g_beforeAnswer();
        ErrorAnswer = static_cast<std::uint32_t>(answer);
        // Only ever set here, never cleared: a later Yes leaves an earlier No's abort standing.
        if (!answer) AbortInstall = 1;
        return 0;
    }
    return gx::DefaultWindowProc(hwnd, msg, param1, param2);
}

// The window thread with the stand-in dialog, for the life of a test.
class TransferWindow {
public:
    // Returns only once the window exists. The thread refers to the local promise, which stays
    // alive because the constructor waits in ready.get() until the value is set.
    TransferWindow() {
        std::promise<gx::Window> made;
        auto ready = made.get_future();
        thread_ = std::thread([this, &made] {
            gx::Anchor anchor = gx::Initialize();
            gx::Queue queue = gx::CreateQueue(anchor);
            gx::RegisterWindowClass(anchor, "TestTransfer", TESTTRANSFERPROC, 0, 0);
            gx::Window w = gx::CreateWindow(gx::kDesktop, "TestTransfer", "", 0, 0, 0, 10, 10, {}, gx::kTop, 1,
                                          nullptr, nullptr);
            made.set_value(w);
            gx::Message q;
            while (gx::NextMessage(anchor, &q)) gx::Dispatch(anchor, &q);
            gx::DestroyWindow(w);
            gx::DestroyQueue(queue);
            gx::Terminate(anchor);
        });
        window_ = ready.get();
    }
    // Quit ends the message loop, without which join would wait forever. The reset comes after the
    // join, when the thread has finished its own clean-up.
    ~TransferWindow() {
        gx::Post(window_, gx::msg::Quit, 0, 0);
        thread_.join();
        gx::ResetForTests();
    }
    gx::Window Window() const { return window_; }

private:
    std::thread thread_;
    gx::Window window_{};
};

// The installer's state is global and outlives a test, so SetUp puts it back each time. A test
// then calls Open and Tick, in either order, before UpdateConfiguration.
class UpdateConfigurationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Made before the window and dropped after it, so the deadline also covers a window thread
        // that doesn't end.
        deadline_ = brv::test::TestDeadline();
        ::setenv("VYR_DISPLAY", "headless", 1);
        g_reports.clear();
        g_answers.clear();
        g_beforeAnswer = nullptr;
        std::memset(DriveNames, 0, sizeof DriveNames);
        std::strcpy(DriveNames[0], "C");
        std::strcpy(DriveNames[1], "D");
        std::strcpy(DriveNames[2], "E");
        std::strcpy(BootDrive, "C:");
        // Left empty on purpose: UpdateConfiguration fills it in itself, as OneGroupOnD checks.
        TargetRoot[0] = 0;
        AbortInstall = 0;
        ErrorAnswer = 0;
        for (GroupRecord& g : Groups) g.selected = 0, g.failed = 0, g.driveIndex = 0;
    }
    // Ticks a group on top of those already ticked; 'E' becomes index 2. To untick one, a test
    // clears `selected` itself.
    void Tick(int group, char drive) {
        Groups[group].selected = 1;
        Groups[group].driveIndex = static_cast<std::uint32_t>(drive - 'C');
    }
    void Open(const std::string* config, std::uint32_t attributes = 0) {
        if (config) m_.File("C:\\CONFIG.SYS", *config, attributes);
        m_.Open();
        window_ = std::make_unique<TransferWindow>();
        TransferDialog = window_->Window();
    }
    void TearDown() override {
        window_.reset();
        TransferDialog = gx::Window{};
        deadline_.reset();
    }
    // The update sends to the window thread and waits: a lost wake-up fails the test within
    // seconds, not at the test runner's time-out.
    std::unique_ptr<brv::test::Deadline> deadline_;
    std::string Config() const { return TestMachine::Slurp(m_.Host("C:\\CONFIG.SYS")); }
    std::string Backup() const { return TestMachine::Slurp(m_.Host("C:\\CONFIG.ORI")); }

    TestMachine m_;
    std::unique_ptr<TransferWindow> window_;
};

// Has LIBPATH, PATH and HELP but no TMP, so one run shows both values added to existing statements
// and a new statement made.
const std::string kBase = "LIBPATH=.;C:\\VYR\\DLL;\r\nSET PATH=C:\\VYR;\r\nSET HELP=C:\\VYR\\HELP;\r\n";

TEST_F(UpdateConfigurationTest, OneGroupOnD) {
    Open(&kBase);
    Tick(0, 'D');
    UpdateConfiguration();
    // LIBPATH and HELP grow in place, TMP is appended at the end, and PATH is unchanged because
    // group 0 has no row for it.
    EXPECT_EQ(Config(),
              "LIBPATH=.;C:\\VYR\\DLL;D:\\BRENVK21\\DLL;\r\nSET PATH=C:\\VYR;\r\n"
              "SET HELP=C:\\VYR\\HELP;D:\\BRENVK21\\VYRHELP;\r\nSET TMP=D:\\\r\n");
    EXPECT_EQ(Backup(), kBase);
    EXPECT_TRUE(g_reports.empty());
    EXPECT_EQ(Groups[0].failed, 0);
    EXPECT_EQ(AbortInstall, 0u);
    EXPECT_STREQ(TargetRoot, "\\BRENVK21\\");
}

TEST_F(UpdateConfigurationTest, TwoGroupsOnDifferentDrives) {
    std::string base = kBase + "SET TMP=C:\\TEMP\r\n";
    Open(&base);
    Tick(0, 'D');
    Tick(2, 'E');
    UpdateConfiguration();
    // Both groups compose the same DLL and HELP values, yet each appears once. The existing TMP
    // keeps its value although group 0 has a TMP row, and group 2's three INCLUDE rows end up in
    // one statement.
    EXPECT_EQ(Config(),
              "LIBPATH=.;C:\\VYR\\DLL;E:\\BRENVK21\\DLL;\r\n"
              "SET PATH=C:\\VYR;E:\\BRENVK21\\VYRBIN;\r\n"
              "SET HELP=C:\\VYR\\HELP;E:\\BRENVK21\\VYRHELP;\r\n"
              "SET TMP=C:\\TEMP\r\n"
              "SET HVXC=E:\\BRENVK21\\HVXC;\r\n"
              "SET INCLUDE=E:\\BRENVK21\\C\\VYRH;E:\\BRENVK21\\C\\VYRH\\VDD;E:\\BRENVK21\\ASM\\VYRINC;\r\n"
              "SET LIB=E:\\BRENVK21\\VYRLIB;\r\n");
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(UpdateConfigurationTest, ThreeGroupsOnThreeDrives) {
    std::string base = kBase + "SET GXREF=OLD.INF\r\n";
    Open(&base);
    Tick(0, 'C');
    Tick(1, 'D');
    Tick(2, 'E');
    UpdateConfiguration();
    // GXREF loses OLD.INF but keeps its place in the file. Statements that did not exist follow in
    // table order, from TMP in row 1 to LIB in row 16.
    EXPECT_EQ(Config(), std::string("LIBPATH=.;C:\\VYR\\DLL;E:\\BRENVK21\\DLL;\r\n"
                                    "SET PATH=C:\\VYR;E:\\BRENVK21\\VYRBIN;\r\n"
                                    "SET HELP=C:\\VYR\\HELP;E:\\BRENVK21\\VYRHELP;\r\n"
                                    "SET GXREF=") +
                            GxRefBookList +
                            "\r\n"
                            "SET TMP=C:\\\r\n"
                            "SET BOOKSHELF=D:\\BRENVK21\\BOOK;\r\n"
                            "SET PROGREF21=" +
                            ProgRefBookList +
                            "\r\n"
                            "SET HELPNDX=EQMKWHLP.NDX\r\n"
                            "SET HVXC=E:\\BRENVK21\\HVXC;\r\n"
                            "SET INCLUDE=E:\\BRENVK21\\C\\VYRH;E:\\BRENVK21\\C\\VYRH\\VDD;E:\\BRENVK21\\ASM\\VYRINC;\r\n"
                            "SET LIB=E:\\BRENVK21\\VYRLIB;\r\n");
    for (const GroupRecord& g : Groups) EXPECT_EQ(g.failed, 0);
}

// A group that already has a failure code is passed over and keeps that code, while the other
// ticked group is still handled.
TEST_F(UpdateConfigurationTest, AFailedGroupIsLeftUnchanged) {
    Open(&kBase);
    Tick(0, 'D');
    Tick(2, 'E');
    Groups[0].failed = 51;   // its transfer failed
    UpdateConfiguration();
    EXPECT_EQ(Config().find("TMP"), std::string::npos);   // group 0's own row was not made
    EXPECT_NE(Config().find("SET LIB=E:\\BRENVK21\\VYRLIB;"), std::string::npos);
    EXPECT_EQ(Groups[0].failed, 51);
    EXPECT_EQ(Groups[2].failed, 0);
}

TEST_F(UpdateConfigurationTest, NoSkipsTheGroupsRestAndYesRetries) {
    // A read-only file: group 1's first row fails, the user answers No; group 2's first row
    // fails, the user makes the file writable and answers Yes.
    Open(&kBase, krn::attr::ReadOnly);
    Tick(1, 'D');
    Tick(2, 'E');
    g_answers = {0, 1};
    g_beforeAnswer = [] {
        // Waits for the second report. Clearing the attribute at the first would let group 2
        // succeed at once, and its retry would never be tried.
        if (g_reports.size() == 2) krn::SetPathAttributes("C:\\CONFIG.SYS", krn::attr::Normal);
    };
    UpdateConfiguration();
    // An assertion, because the lines below index both reports.
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0].text, "An error occurred while updating the CONFIG.SYS for ");
    EXPECT_EQ(g_reports[0].group, 1);
    EXPECT_EQ(g_reports[0].code, 0);
    EXPECT_EQ(g_reports[1].group, 2);
    // The report carried code 0; the failure code is stored in the group's record.
    EXPECT_EQ(Groups[1].failed, ConfigRewriteFailed);
    EXPECT_EQ(Groups[2].failed, 0);
    // Group 1's No leaves this set, yet group 2's rows are still written after its Yes.
    EXPECT_EQ(AbortInstall, 1u);
    std::string now = Config();
    EXPECT_EQ(now.find("BOOKSHELF"), std::string::npos);   // rows 4 to 9 were skipped
    EXPECT_EQ(now.find("PROGREF21"), std::string::npos);
    EXPECT_NE(now.find("LIBPATH=.;C:\\VYR\\DLL;E:\\BRENVK21\\DLL;\r\n"), std::string::npos);
    EXPECT_NE(now.find("SET LIB=E:\\BRENVK21\\VYRLIB;"), std::string::npos);
}

TEST_F(UpdateConfigurationTest, AnUnansweredReportCountsAsNo) {
    Open(&kBase, krn::attr::ReadOnly);
    TransferDialog = gx::Window{};   // no transfer dialog to report to
    Tick(0, 'D');
    UpdateConfiguration();
    EXPECT_EQ(Groups[0].failed, ConfigRewriteFailed);
    EXPECT_EQ(AbortInstall, 1u);
    EXPECT_EQ(Config(), kBase);
}

TEST_F(UpdateConfigurationTest, SecondInstallBacksUpTheFirstOnesFile) {
    Open(&kBase);
    Tick(0, 'D');
    UpdateConfiguration();
    std::string afterFirst = Config();
    // Unticked so that the second run handles group 2's rows alone.
    Groups[0].selected = 0;
    Tick(2, 'E');
    UpdateConfiguration();
    // The second run overwrites CONFIG.ORI, so kBase is no longer kept anywhere.
    EXPECT_EQ(Backup(), afterFirst);
    EXPECT_NE(Config(), afterFirst);
}

TEST_F(UpdateConfigurationTest, MissingFileGetsNewStatementsOnly) {
    Open(nullptr);
    Tick(0, 'D');
    UpdateConfiguration();
    EXPECT_FALSE(TestMachine::Exists(m_.Host("C:\\CONFIG.ORI")));
    // With nothing to add to, each row makes its own statement in table order. LIBPATH is written
    // without SET and gets no leading "." entry.
    EXPECT_EQ(Config(), "LIBPATH=D:\\BRENVK21\\DLL;\r\nSET TMP=D:\\\r\nSET HELP=D:\\BRENVK21\\VYRHELP;\r\n");
    EXPECT_TRUE(g_reports.empty());
}

}  // namespace
