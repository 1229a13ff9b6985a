#include "install/transfer/thread.h"

#include "install/config/configupdate.h"
#include "install/desktop/desktop.h"
#include "install/mainwindow.h"
#include "install/resources.h"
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
    gx::SetDlgItemText(TransferDialog, FileLine, "");
    gx::SetDlgItemText(TransferDialog, TargetLine, line);
    gx::SetDlgItemText(TransferDialog, WaitLine, "");
}

// The template's place (200, 100 on the desktop) is kept where the dialog fits the screen;
// on a smaller screen the dialog moves left and down until the whole of it shows.
void KeepOnScreen(gx::HWND dialog) {
    gx::SWP self{};
    if (!gx::QueryWindowPos(dialog, &self)) return;
    const gx::POINT p = DialogPosition(self.cx, self.cy, self, true, gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CxScreen),
                                       gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CyScreen));
    if (p.x != self.x || p.y != self.y) gx::SetWindowPos(dialog, 0, p.x, p.y, 0, 0, gx::swp::Move);
}

bool AnyGroupTicked() {
    for (const GroupRecord& g : Groups)
        if (g.selected) return true;
    return false;
}

}  // namespace

PassSteps TransferSteps = {WalkWithUnpack, CopyReadMe, UpdateConfiguration, PlaceModuleFiles, CreateDesktopObjects};

void RunPass() {
    if (TransferFiles) TransferSteps.walk();
    if (PassNumber == 1 && AnyGroupTicked()) TransferSteps.copyReadMe();
    if (PassNumber == DiskCount) {
        ShowPhase(43);
        TransferSteps.updateConfiguration();
        TransferSteps.placeModuleFiles();
        ShowPhase(55);
        TransferSteps.createDesktopObjects();
    }
    gx::PostMsg(TransferDialog, MsgPassDone, 0, 0);
}

void TransferThread() {
    // A queue of its own lets the thread write the dialog's texts and post and send to the
    // window thread's windows. It lives as long as the process.
    gx::HAB hab = gx::Initialize();
    gx::CreateMsgQueue(hab != 0 ? hab : AnchorBlock, 0);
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

gx::MRESULT TRANSFILESWNDPROC(gx::HWND dialog, gx::MSGID msg, gx::MPARAM mp1, gx::MPARAM mp2) {
    switch (msg) {
    case gx::msg::InitDlg: {
        SetUpDialogFrame(dialog);
        KeepOnScreen(dialog);
        TransferDialog = dialog;
        gx::HWND menu = gx::WindowFromID(MainFrame, gx::fid::Menu);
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
        if ((gx::Short1(mp1) & gx::kc::VirtualKey) && !(gx::Short1(mp1) & gx::kc::KeyUp) &&
            gx::Short2(mp2) == gx::vk::F3 && MainFrame != 0) {
            gx::PostMsg(MainFrame, gx::msg::Quit, 0, 0);
            return 1;
        }
        return gx::DefDlgProc(dialog, msg, mp1, mp2);
    case MsgPassDone:
        gx::DismissDlg(dialog, 1);
        return 0;
    case MsgReportError:
        ReportGroupError(gx::PtrFromMp<const char>(mp1), gx::Short1(mp2), gx::Short2(mp2));
        return 0;
    default:
        return gx::DefDlgProc(dialog, msg, mp1, mp2);
    }
}
