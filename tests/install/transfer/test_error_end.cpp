// The error dialog ended otherwise than by Yes or No counts as No: the transfer gives the
// group up and starts nothing again. The unpack run of a group is made on a second thread, as
// the transfer thread makes it, with no utility on the boot drive, so that every start fails
// and asks the question; the window thread answers it by ending the dialog with the quit
// message, or cannot show it at all (no dialog templates: the window system's error result).
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "install/resources.h"
#include "install/state.h"
#include "install/transfer/report.h"
#include "install/transfer/unpack.h"
#include "platform/kernel/threads.h"
#include "tests/support/testmachine.h"
#include "tests/support/waits.h"

namespace {

constexpr gx::MessageId MsgQuitWhenOpen = gx::msg::User + 0x200;   // quits the error dialog once it shows
constexpr gx::MessageId MsgRunDone = gx::msg::User + 0x201;        // the unpack run has returned

gx::Window g_helper{};
std::atomic<int> g_reports{0};
std::atomic<bool> g_quitTheDialog{false};
std::atomic<bool> g_done{false};
std::atomic<bool> g_quitPosted{false};   // the quit message went to the open error dialog
std::atomic<std::uint32_t> g_retry{0}, g_abort{0}, g_answer{0};

// Stands in for the transfer dialog: the report of the transfer thread comes here. A second
// report means the run started the utility again; the user then leaves, so that a faulty loop
// ends.
gx::Reply HelperProc(gx::Window hwnd, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case MsgReportError:
        if (++g_reports > 1) Leaving = 1;
        if (g_quitTheDialog) gx::Post(hwnd, MsgQuitWhenOpen, 0, 0);
        ReportGroupError(gx::PointerFromParam<const char>(param1), gx::Low16(param2), gx::High16(param2));
        return 0;
    case MsgQuitWhenOpen: {
        const gx::Window active = gx::GetActiveWindow();
        if (!active || gx::GetId(active) != ErrorDialog) {
            gx::Post(hwnd, MsgQuitWhenOpen, 0, 0);   // not open yet
            return 0;
        }
        gx::PostToQueue(gx::CurrentQueue(), gx::msg::Quit, 0, 0);
        g_quitPosted = true;
        return 0;
    }
    default:
        return gx::DefaultWindowProc(hwnd, msg, param1, param2);
    }
}

void UnpackOnAnotherThread(void*) {
    gx::Anchor anchor = gx::Initialize();
    gx::CreateQueue(anchor ? anchor : AnchorBlock, 0);
    RunUnpack("A:\\C\\SAMPLES\\*", "C:\\BRENVK21\\C\\SAMPLES", 0);
    g_retry = RetryRequested.load();
    g_abort = AbortInstall.load();
    g_answer = ErrorAnswer.load();
    g_done = true;
    gx::Post(g_helper, MsgRunDone, 0, 0);
}

// Runs the group's unpack on a second thread while this one handles the messages (the quit
// message too, which the dialog's loop posts again) until the run has returned.
void RunTheGroup() {
    g_reports = 0;
    g_done = false;
    g_quitPosted = false;
    Leaving = 0;
    AbortInstall = 0;
    RetryRequested = 0;
    Groups[0].failed = 0;
    brv::test::Deadline guard(std::chrono::seconds(30), "the unpack run to return");
    krn::Tid thread = 0;
    ASSERT_EQ(krn::CreateThread(UnpackOnAnotherThread, nullptr, 65536, thread), 0u);
    gx::Message m{};
    while (!g_done) {
        gx::NextMessage(AnchorBlock, &m);
        if (m.id != gx::msg::Quit) gx::Dispatch(AnchorBlock, &m);
    }
    krn::WaitThread(thread);
}

TEST(ErrorDialogEnd, AQuitMessageOrTheWindowSystemsErrorCountsAsNo) {
    brv::test::TestMachine machine;
    machine.Open();
    ::setenv("VYR_DISPLAY", "headless", 1);
    ::unsetenv("VYR_SCENARIO");
    AnchorBlock = gx::Initialize();
    ASSERT_TRUE(AnchorBlock);
    MessageQueue = gx::CreateQueue(AnchorBlock, 0);
    ASSERT_TRUE(MessageQueue);
    ASSERT_TRUE(gx::RegisterWindowClass(AnchorBlock, "ErrorEndHelper", HelperProc, 0, 0));
    g_helper = gx::CreateWindow(gx::kDesktop, "ErrorEndHelper", "", 0, 0, 0, 0, 0, gx::Window{}, gx::kBottom, 0xFFF1,
                                nullptr, nullptr);
    ASSERT_TRUE(g_helper);
    TransferDialog = g_helper;
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    Groups[0].selected = 1;

    struct Case {
        const char* what;
        bool quit;
    } cases[] = {{"no dialog templates: the error result", false}, {"the quit message", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The templates are registered after the first case: until then no dialog can show.
        if (c.quit) RegisterInstallResources();
        g_quitTheDialog = c.quit;
        RunTheGroup();
        EXPECT_EQ(g_quitPosted.load(), c.quit);
        EXPECT_EQ(g_reports.load(), 1) << "the utility was started again";
        EXPECT_EQ(g_answer.load(), 0u);
        EXPECT_EQ(g_retry.load(), 0u);
        EXPECT_EQ(g_abort.load(), 1u) << "the install goes on";
        EXPECT_NE(Groups[0].failed.load(), 0) << "the group counts as transferred";
    }
}

}  // namespace
