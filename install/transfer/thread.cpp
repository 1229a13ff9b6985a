#include "install/transfer/thread.h"

#include "install/config/configupdate.h"
#include "install/desktop/desktop.h"
#include "install/mainwindow.h"
#include "install/resources.h"
#include "install/runlog.h"
#include "install/state.h"
#include "install/transfer/makepath.h"
#include "install/transfer/report.h"
#include "install/transfer/unpack.h"
#include "install/transfer/walk.h"
#include "platform/kernel/threads.h"

std::atomic<std::uint16_t> PassNumber = 0;
std::atomic<std::uint32_t> NewInstall = 0;

namespace {

constexpr std::uint32_t FileLine = 260;
constexpr std::uint32_t TargetLine = 270;
constexpr std::uint32_t WaitLine = 280;

void WalkWithUnpack() { WalkGroups(RunUnpack); }

// One phase of the last pass: its text in the middle line, the others empty.
void ShowPhase(std::uint32_t text) {
    char line[TextSize];
    LoadInstallText(text, line, sizeof line);
    gx::SetItemText(TransferDialog, FileLine, "");
    gx::SetItemText(TransferDialog, TargetLine, line);
    gx::SetItemText(TransferDialog, WaitLine, "");
}

// The template's place (200, 100 on the desktop) is kept where the dialog fits the screen;
// on a smaller screen the dialog moves left and down until the whole of it shows.
void KeepOnScreen(gx::Window dialog) {
    gx::Placement self{};
    if (!gx::GetPlacement(dialog, &self)) return;
    const gx::Point p = DialogPosition(self.width, self.height, self, true, gx::SystemValue(gx::sysvalue::ScreenWidth),
                                       gx::SystemValue(gx::sysvalue::ScreenHeight));
    if (p.x != self.x || p.y != self.y) gx::PlaceWindow(dialog, gx::Window{}, p.x, p.y, 0, 0, gx::place::Move);
}

bool AnyGroupTicked() {
    for (const GroupRecord& g : Groups)
        if (g.selected) return true;
    return false;
}

}  // namespace

PassSteps TransferSteps = {WalkWithUnpack, CopyReadMe, UpdateConfiguration, PlaceModuleFiles, CreateDesktopObjects};

void RunPass() {
    RunLog(runlog::PassBegins(PassNumber, DiskCount));
    // Once the user has confirmed leaving, the pass does nothing more: the process is ending,
    // and an abandoned transfer must not be followed by the configuration or desktop steps.
    if (TransferFiles) TransferSteps.walk();
    if (PassNumber == 1 && AnyGroupTicked() && !Leaving) TransferSteps.copyReadMe();
    if (PassNumber == DiskCount && !Leaving) {
        ShowPhase(43);
        TransferSteps.updateConfiguration();
        TransferSteps.placeModuleFiles();
        ShowPhase(55);
        TransferSteps.createDesktopObjects();
    }
    gx::Post(TransferDialog, MsgPassDone, 0, 0);
}

void TransferThread() {
    // A queue of its own lets the thread write the dialog's texts and post and send to the
    // window thread's windows. It lives as long as the process.
    gx::Anchor anchor = gx::Initialize();
    gx::CreateQueue(anchor ? anchor : AnchorBlock, 0);
    for (;;) {
        if (PassNumber >= DiskCount) PassNumber = 0;
        if (krn::WaitEventSem(TransferEvent, krn::kWaitForever) != krn::err::Ok) {
            krn::SleepMs(100);
            continue;
        }
        std::uint32_t posts = 0;
        krn::ResetEventSem(TransferEvent, posts);
        // Each install counts its passes from 1, also after an install that stopped early.
        if (NewInstall.exchange(0)) PassNumber = 0;
        ++PassNumber;
        RunPass();
    }
}

void TransferThreadEntry(void*) { TransferThread(); }

gx::Reply TRANSFILESWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case gx::msg::InitDialog: {
        SetUpDialogFrame(dialog);
        KeepOnScreen(dialog);
        TransferDialog = dialog;
        gx::Window menu = gx::ChildById(MainFrame, gx::frameid::Menu);
        gx::EnableMenuItem(menu, cmd::SetDrives, false);
        gx::EnableMenuItem(menu, cmd::Install, false);
        krn::PostEventSem(TransferEvent);
        return 0;
    }
    case gx::msg::Command:
        return 0;   // only the transfer thread ends the dialog
    case gx::msg::Char:
        // F3 asks to leave the program here too, as it does in the main window: the request
        // passes the exit confirmation, which ends the running unpack utility on Yes.
        if ((gx::Low16(param1) & gx::keyflag::VirtualKey) && !(gx::Low16(param1) & gx::keyflag::Release) &&
            gx::High16(param2) == gx::key::F3 && MainFrame) {
            gx::Post(MainFrame, gx::msg::Quit, 0, 0);
            return 1;
        }
        return gx::DefaultDialogProc(dialog, msg, param1, param2);
    case MsgPassDone:
        gx::DismissDialog(dialog, 1);
        return 0;
    case MsgReportError:
        ReportGroupError(gx::PointerFromParam<const char>(param1), gx::Low16(param2), gx::High16(param2));
        return 0;
    default:
        return gx::DefaultDialogProc(dialog, msg, param1, param2);
    }
}
