// The transfer thread and its status dialog in this process, on the headless display: the
// passes' steps in order, the dialog's lines in each phase (whole screens against golden
// files), commands that leave the dialog open, the error dialog's answers reaching the
// transfer thread through the waiting send, and the pass count of a new install. The steps of
// a pass are replaced by recorders that run on the transfer thread and ask the window thread
// for a snapshot by a sent message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "install/resources.h"
#include "install/state.h"
#include "install/transfer/report.h"
#include "install/transfer/thread.h"
#include "install/transfer/unpack.h"
#include "platform/kernel/process.h"
#include "platform/kernel/threads.h"
#include "tests/support/testmachine.h"

namespace {

constexpr gx::MessageId MsgSnapshot = gx::msg::User + 0x100;   // param1: std::string* to fill
constexpr gx::MessageId MsgAnswer = gx::msg::User + 0x101;     // param1: the button to press in 103
constexpr gx::MessageId MsgCommand = gx::msg::User + 0x102;    // send commands to the transfer dialog

std::mutex g_mutex;
std::vector<std::string> g_log;
std::vector<std::string> g_snapshots;
gx::Window g_helper{};
// What the walk does besides recording: 0 nothing, 1 progress and snapshots, 2 an error
// answered Yes, 3 an error answered No, 4 commands to the dialog.
int g_walkMode = 0;
std::uint32_t g_answerSeen = 0, g_retrySeen = 0, g_abortSeen = 0, g_dialogStayed = 0;

void Log(const char* step) {
    std::lock_guard lock(g_mutex);
    g_log.push_back(std::string(step) + std::to_string(PassNumber.load()));
}

std::string Snapshot() {
    std::string s;
    gx::Send(g_helper, MsgSnapshot, gx::PointerParam(&s), 0);
    return s;
}
void KeepSnapshot() {
    std::string s = Snapshot();
    std::lock_guard lock(g_mutex);
    g_snapshots.push_back(s);
}

void ErrorAnsweredBy(std::uint16_t button) {
    gx::Post(g_helper, MsgAnswer, button, 0);
    char text[TextSize];
    LoadInstallText(51, text, sizeof text);
    SendGroupError(text, 0, 32);
    g_answerSeen = ErrorAnswer;
    g_retrySeen = RetryRequested;
    g_abortSeen = AbortInstall;
}

// Feeds `output` to ReadUnpackOutput through a pipe whose write end is closed behind it, as
// the utility's end closes it. Answers what ReadUnpackOutput answers.
bool ReadOutput(const std::string& output) {
    krn::HFile readEnd = krn::kNoFile, writeEnd = krn::kNoFile;
    if (krn::CreatePipe(readEnd, writeEnd, 0) != 0) return false;
    std::uint32_t written = 0;
    krn::Write(writeEnd, output.data(), static_cast<std::uint32_t>(output.size()), written);
    krn::Close(writeEnd);
    const bool progress = ReadUnpackOutput(readEnd, "C:\\BRENVK21\\C\\SAMPLES", 0);
    krn::Close(readEnd);
    return progress;
}

struct OutputCase {
    const char* output;
    bool progress;           // what ReadUnpackOutput answers
    std::uint16_t failed;    // the group's code afterwards
    const char* fileLine;    // line 260 afterwards
};
const OutputCase kOutputCases[] = {
    // Information lines change nothing; a progress line shows the file; the end line ends.
    {"A:\\C\\SAMPLES\\SAMPLE.C\r\n-C:\\BRENVK21\\C\\SAMPLES\\sample.c\r\n 1 file(s) written.\r\n", true, 0,
     "Transferring SAMPLE.C to"},
    // An error line: its number is the group's code, and the report is answered No.
    {"-C:\\BRENVK21\\C\\SAMPLES\\hello.c\r\nSYS0032: The process cannot access the file\r\n", true, 32,
     "Transferring HELLO.C to"},
    // The output ends without the end line: an error of the group, never a wait.
    {"-C:\\BRENVK21\\C\\SAMPLES\\cut.c\r\n", true, OutputEndedCode, "Transferring CUT.C to"},
    {"", false, OutputEndedCode, "Transferring CUT.C to"},
};
std::vector<std::string> g_outputFaults;

void Walk() {
    Log("walk");
    switch (g_walkMode) {
    case 1:
        KeepSnapshot();   // "Locating requested files, please wait..."
        Groups[0].failed = 0;
        ReadOutput(kOutputCases[0].output);
        KeepSnapshot();
        break;
    case 2: ErrorAnsweredBy(310); break;
    case 3: ErrorAnsweredBy(320); break;
    case 4:
        gx::Send(g_helper, MsgCommand, 0, 0);
        break;
    case 5:
        for (const OutputCase& c : kOutputCases) {
            Groups[0].failed = 0;
            if (c.failed != 0) gx::Post(g_helper, MsgAnswer, 320, 0);
            const bool progress = ReadOutput(c.output);
            char line[TextSize] = {};
            gx::GetItemText(TransferDialog, 260, sizeof line, line);
            if (progress != c.progress || Groups[0].failed != c.failed || std::string(line) != c.fileLine)
                g_outputFaults.push_back(std::string(c.output) + ": progress " + std::to_string(progress) + ", failed " +
                                         std::to_string(Groups[0].failed) + ", line " + line);
        }
        Groups[0].failed = 0;
        break;
    default: break;
    }
}
void ReadMe() { Log("readme"); }
void Config() {
    Log("config");
    if (g_walkMode == 1) KeepSnapshot();
}
void Modules() { Log("modules"); }
void Desktop() {
    Log("desktop");
    if (g_walkMode == 1) KeepSnapshot();
}

gx::Reply HelperProc(gx::Window hwnd, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case MsgSnapshot:
        *gx::PointerFromParam<std::string>(param1) = gx::Snapshot();
        return 0;
    case MsgAnswer: {
        // The error dialog opens once the sent report is handled; until then try again.
        gx::Window active = gx::GetActiveWindow();
        if (!active || gx::GetId(active) != ErrorDialog) {
            gx::Post(hwnd, MsgAnswer, param1, 0);
            return 0;
        }
        {
            std::lock_guard lock(g_mutex);
            g_snapshots.push_back(gx::Snapshot());
        }
        gx::Send(active, gx::msg::Command, gx::NumberParam(gx::dialogid::Cancel), 0);   // Esc: stays open
        gx::Send(active, gx::msg::Command, param1, gx::NumberParam(gx::source::Button));
        return 0;
    }
    case MsgCommand: {
        gx::Window dialog = TransferDialog;
        gx::Send(dialog, gx::msg::Command, gx::NumberParam(gx::dialogid::Ok), 0);
        gx::Send(dialog, gx::msg::Command, gx::NumberParam(gx::dialogid::Cancel), 0);
        gx::Send(dialog, gx::msg::Close, 0, 0);
        g_dialogStayed = gx::IsWindowVisible(dialog) ? 1 : 0;
        return 0;
    }
    default:
        return gx::DefaultWindowProc(hwnd, msg, param1, param2);
    }
}

void ExpectGolden(const std::string& screen, const std::string& name) {
    const std::string file = std::string(BRENVIK_SOURCE_DIR) + "/tests/install/transfer/golden/" + name;
    if (std::getenv("BRENVIK_UPDATE_SNAPSHOTS")) std::ofstream(file, std::ios::binary) << screen;
    std::ifstream in(file, std::ios::binary);
    ASSERT_TRUE(in) << file;
    std::stringstream want;
    want << in.rdbuf();
    EXPECT_EQ(screen, want.str()) << name;
}

// Opens the transfer dialog for one pass, as the install command does.
std::uint32_t RunPassDialog() {
    return gx::ShowDialog(gx::kDesktop, gx::Window{}, TRANSFILESWNDPROC, nullptr, TransferStatusDialog, nullptr);
}

std::vector<std::string> TakeLog() {
    std::lock_guard lock(g_mutex);
    std::vector<std::string> out;
    out.swap(g_log);
    return out;
}

TEST(TransferDialog, PassesStepsPhasesAndErrorAnswers) {
    brv::test::TestMachine machine;
    machine.Open();
    ::setenv("VYR_DISPLAY", "headless", 1);
    ::unsetenv("VYR_SCENARIO");
    RegisterInstallResources();
    AnchorBlock = gx::Initialize();
    ASSERT_TRUE(AnchorBlock);
    MessageQueue = gx::CreateQueue(AnchorBlock, 0);
    ASSERT_TRUE(MessageQueue);
    ASSERT_TRUE(gx::RegisterWindowClass(AnchorBlock, "TransferTestHelper", HelperProc, 0, 0));
    g_helper = gx::CreateWindow(gx::kDesktop, "TransferTestHelper", "", 0, 0, 0, 0, 0, gx::Window{}, gx::kBottom, 0xFFF0,
                                nullptr, nullptr);
    ASSERT_TRUE(g_helper);
    for (int g = 0; g < GroupCount; ++g) MakeGroupLabel(g);
    Groups[0].selected = 1;
    TransferSteps = {Walk, ReadMe, Config, Modules, Desktop};
    ASSERT_EQ(krn::CreateEventSem(TransferEvent, false), 0u);
    krn::Tid thread = 0;
    ASSERT_EQ(krn::CreateThread(TransferThreadEntry, nullptr, 32768, thread), 0u);

    // One pass (a fixed-disk source): walk, read-me, configuration, modules, desktop, and the
    // dialog's lines in each phase.
    DiskCount = 1;
    NewInstall = 1;
    g_walkMode = 1;
    EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"walk1", "readme1", "config1", "modules1", "desktop1"}));
    ASSERT_EQ(g_snapshots.size(), 4u);
    ExpectGolden(g_snapshots[0], "102_locating.txt");
    ExpectGolden(g_snapshots[1], "102_transferring.txt");
    ExpectGolden(g_snapshots[2], "102_environment.txt");
    ExpectGolden(g_snapshots[3], "102_desktop.txt");
    g_snapshots.clear();

    // Three diskettes: the read-me after pass 1's walk, the last-pass steps after pass 3's.
    g_walkMode = 0;
    DiskCount = 3;
    NewInstall = 1;
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"walk1", "readme1", "walk2", "walk3", "config3", "modules3",
                                                   "desktop3"}));

    // Option T: no walk, but the read-me and the last-pass steps.
    TransferFiles = 0;
    DiskCount = 1;
    NewInstall = 1;
    EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"readme1", "config1", "modules1", "desktop1"}));
    TransferFiles = 1;

    // An install that stopped after pass 1 of 3; the next install counts from 1 again.
    DiskCount = 3;
    NewInstall = 1;
    EXPECT_EQ(RunPassDialog(), 1u);
    NewInstall = 1;
    EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"walk1", "readme1", "walk1", "readme1"}));

    // Enter, Esc and a close leave the dialog open; only the pass-done message ends it.
    DiskCount = 1;
    NewInstall = 1;
    g_walkMode = 4;
    EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(g_dialogStayed, 1u);
    TakeLog();

    // An error answered Yes: the transfer thread finds the answer when its send returns; Esc
    // in the error dialog did nothing before.
    AbortInstall = 0;
    RetryRequested = 0;
    g_walkMode = 2;
    NewInstall = 1;
    EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(g_answerSeen, 1u);
    EXPECT_EQ(g_retrySeen, 1u);
    EXPECT_EQ(g_abortSeen, 0u);
    EXPECT_EQ(std::string(ErrorText).rfind("An error occurred while transferring files for Sample Programs:\r\n", 0), 0u)
        << ErrorText;
    ASSERT_EQ(g_snapshots.size(), 1u);
    EXPECT_NE(g_snapshots[0].find("Brenvik Installation Error"), std::string::npos) << g_snapshots[0];
    EXPECT_NE(g_snapshots[0].find("Do you wish to retry the operation?"), std::string::npos);
    g_snapshots.clear();

    // Answered No: AbortInstall is set when the send returns, the pass still runs to its end.
    RetryRequested = 0;
    g_walkMode = 3;
    NewInstall = 1;
    EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(g_answerSeen, 0u);
    EXPECT_EQ(g_retrySeen, 0u);
    EXPECT_EQ(g_abortSeen, 1u);
    EXPECT_EQ(TakeLog().back(), "desktop1");

    // The utility's output read from a pipe: progress, an error line, an early end.
    g_walkMode = 5;
    NewInstall = 1;
    EXPECT_EQ(RunPassDialog(), 1u);
    EXPECT_EQ(g_outputFaults, std::vector<std::string>{});
    EXPECT_STREQ(LastProgressLine, "-C:\\BRENVK21\\C\\SAMPLES\\CUT.C");
}

}  // namespace
