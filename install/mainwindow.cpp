#include "install/mainwindow.h"

#include <cstring>

#include "install/desktop/catalogue.h"
#include "install/installcmd.h"
#include "install/resources.h"
#include "install/state.h"
#include "platform/help/help.h"

std::uint32_t InstallRunning = 0;

namespace {

// Number of the instruction line (it shares 0 with the first check box: only check boxes send
// notifications) and of the first result line.
constexpr std::uint32_t InstructionLine = 0;
constexpr std::uint32_t FirstResultLine = 10;

// The layout is designed for a 640 x 480 screen and scaled to the one in use.
void ScaleFactors(std::int32_t screenCx, std::int32_t screenCy, float& xs, float& ys) {
    xs = static_cast<float>(screenCx) / 640.0f;
    ys = static_cast<float>(screenCy) / 480.0f;
}

std::int32_t Truncate(float value) { return static_cast<std::int32_t>(value); }

void ShowProductInformation() {
    gx::DlgBox(gx::HWND_DESKTOP, MainFrame, ABOUTBOXWNDPROC, nullptr, AboutDialog, nullptr);
}

// The main window's message boxes about help: title text 31, owner MainFrame, window number 1,
// warning icon, OK, movable.
void ShowHelpMessage(std::uint32_t text) {
    char message[TextSize];
    char title[TextSize];
    LoadInstallText(text, message, sizeof message);
    LoadInstallText(31, title, sizeof title);
    gx::MessageBox(gx::HWND_DESKTOP, MainFrame, message, title, MainFrameWindow,
                   gx::mb::Ok | gx::mb::IconWarning | gx::mb::Moveable);
}

void AskHelp(gx::MSGID request) {
    if (HelpInstance != 0) gx::SendMsg(HelpInstance, request, 0, 0);
}

void EnableSelectionItems(bool enable) {
    gx::HWND menu = gx::WindowFromID(MainFrame, gx::fid::Menu);
    gx::EnableMenuItem(menu, cmd::SetDrives, enable);
    gx::EnableMenuItem(menu, cmd::Install, enable);
}

// The group whose check box has the keyboard focus, 3 when none has it.
int FocusGroup() {
    gx::HWND focus = gx::QueryFocus(gx::HWND_DESKTOP);
    for (int g = 0; g < GroupCount; ++g)
        if (focus != 0 && Groups[g].checkBox == focus) return g;
    return GroupCount;
}

// Runs the install with the check boxes disabled, so that a click cannot change the selection
// under it; the focus goes back to the check box that had it.
void RunInstallCommand() {
    if (InstallRunning) return;
    InstallRunning = 1;
    int focused = FocusGroup();
    for (const GroupRecord& g : Groups)
        if (g.checkBox != 0) gx::EnableWindow(g.checkBox, false);
    RunInstall();
    for (const GroupRecord& g : Groups)
        if (g.checkBox != 0) gx::EnableWindow(g.checkBox, true);
    InstallRunning = 0;
    if (focused < GroupCount && gx::QueryActiveWindow(gx::HWND_DESKTOP) == MainFrame)
        gx::SetFocus(gx::HWND_DESKTOP, Groups[focused].checkBox);
}

void RunCommand(std::uint16_t command) {
    switch (command) {
    case cmd::ShowStartupAbout:
    case cmd::ProductInformation:
        ShowProductInformation();
        break;
    case cmd::SetDrives:
        gx::DlgBox(gx::HWND_DESKTOP, MainFrame, SETDRIVESWNDPROC, nullptr, DrivesDialog, nullptr);
        break;
    case cmd::Install:
        RunInstallCommand();
        break;
    case cmd::Exit:
        gx::PostMsg(MainFrame, gx::msg::Quit, 0, 0);
        break;
    case cmd::UsingHelp:
        AskHelp(help::hm::UsingHelp);
        break;
    case cmd::GeneralHelp:
        AskHelp(help::hm::ExtHelp);
        break;
    case cmd::KeysHelp:
        AskHelp(help::hm::KeysHelp);
        break;
    case cmd::HelpIndex:
        AskHelp(help::hm::HelpIndex);
        break;
    default:
        break;
    }
}

void CreateControls(gx::HWND client) {
    gx::FONTMETRICS metrics{};
    gx::HPS ps = gx::GetPS(client);
    gx::QueryFontMetrics(ps, sizeof metrics, &metrics);
    gx::ReleasePS(ps);
    const std::int32_t h = metrics.lMaxBaselineExt;
    const std::int32_t w = metrics.lInternalLeading + metrics.lAveCharWidth;

    char instruction[TextSize];
    const int length = LoadInstallText(33, instruction, sizeof instruction);
    const ControlLayout l = LayOutControls(gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CxScreen),
                                           gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CyScreen), h, w, length);

    gx::CreateWindow(client, gx::wc::Static, instruction, gx::ws::Visible | gx::ss::Text, l.instructionX,
                     l.instructionY, l.instructionCx, l.instructionCy, client, gx::HWND_TOP, InstructionLine,
                     nullptr, nullptr);
    for (int g = 0; g < GroupCount; ++g) {
        Groups[g].checkBox = gx::CreateWindow(client, gx::wc::Button, Groups[g].label,
                                              gx::ws::Visible | gx::bs::AutoCheckBox, l.boxX, l.boxY[g], l.boxCx,
                                              l.boxCy, client, gx::HWND_TOP, static_cast<std::uint32_t>(g),
                                              nullptr, nullptr);
        gx::CreateWindow(client, gx::wc::Static, "", gx::ws::Visible | gx::ws::Group | gx::ss::Text, l.resultX,
                         l.resultY[g], l.resultCx, l.resultCy, client, gx::HWND_TOP,
                         FirstResultLine + static_cast<std::uint32_t>(g), nullptr, nullptr);
    }
    gx::SetFocus(gx::HWND_DESKTOP, Groups[0].checkBox);
}

void HandleTick(std::uint16_t group, std::uint16_t code) {
    if (code != gx::bn::Clicked && code != gx::bn::DblClicked) return;
    if (group >= GroupCount || InstallRunning) return;
    if (code == gx::bn::DblClicked)
        SpaceConfirmed = SavedSpaceConfirmed;
    else
        SavedSpaceConfirmed = SpaceConfirmed;

    GroupRecord& g = Groups[group];
    // The desktop step's `ticked` follows `selected`; the reset after an install leaves it.
    // The automatic check box has toggled itself already; the count follows the flag, so that
    // it stays right even for a notification that did not change the tick.
    if (gx::QueryButtonCheck(g.checkBox)) {
        if (!g.selected) ++TickedCount;
        g.selected = 1;
        DesktopGroups[group].ticked = 1;
        if (code == gx::bn::Clicked) SpaceConfirmed = 0;
    } else {
        if (g.selected) --TickedCount;
        g.selected = 0;
        DesktopGroups[group].ticked = 0;
    }
    EnableSelectionItems(TickedCount != 0);
}

void MoveFocus(gx::MPARAM mp1, gx::MPARAM mp2) {
    const std::uint16_t flags = gx::Short1(mp1);
    if ((flags & gx::kc::KeyUp) || !(flags & gx::kc::VirtualKey) || InstallRunning) return;
    int target;
    switch (gx::Short2(mp2)) {
    case gx::vk::Tab:
    case gx::vk::Right:
    case gx::vk::Down:
        target = NextGroup(FocusGroup());
        break;
    case gx::vk::Backtab:
    case gx::vk::Left:
    case gx::vk::Up:
        target = PreviousGroup(FocusGroup());
        break;
    default:
        return;
    }
    if (Groups[target].checkBox != 0) gx::SetFocus(gx::HWND_DESKTOP, Groups[target].checkBox);
}

void HandleHelpError(std::uint32_t code) {
    if (HelpInstance != 0 && code == help::hmerr::NoMemory) {
        ShowHelpMessage(40);
        help::DestroyHelpInstance(HelpInstance);
        HelpInstance = 0;
    } else {
        ShowHelpMessage(39);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Layout

ControlLayout LayOutControls(std::int32_t screenCx, std::int32_t screenCy, std::int32_t h, std::int32_t w,
                             std::int32_t instructionChars) {
    float xs, ys;
    ScaleFactors(screenCx, screenCy, xs, ys);
    ControlLayout l{};
    l.instructionX = Truncate(35 * xs);
    l.instructionY = Truncate(230 * ys);
    l.instructionCx = w * instructionChars;
    l.instructionCy = h;
    l.boxX = Truncate(60 * xs);
    l.boxCx = 400;
    l.boxCy = h + 4;
    l.resultX = Truncate(78 * xs);
    l.resultCx = 400;
    l.resultCy = h;
    std::int32_t y = Truncate(185 * ys);
    for (int g = 0; g < GroupCount; ++g) {
        l.boxY[g] = y;
        l.resultY[g] = Truncate(static_cast<float>(y) - 20 * ys);
        y = Truncate(static_cast<float>(y) - 65 * ys);
    }
    return l;
}

void MainFrameSize(std::int32_t screenCx, std::int32_t screenCy, std::int32_t& cx, std::int32_t& cy) {
    float xs, ys;
    ScaleFactors(screenCx, screenCy, xs, ys);
    cx = Truncate(497 * xs);
    cy = Truncate(320 * ys);
}

int NextGroup(int index) { return index >= GroupCount - 1 ? 0 : index + 1; }
int PreviousGroup(int index) { return index <= 0 || index >= GroupCount ? GroupCount - 1 : index - 1; }

// ---------------------------------------------------------------------------------------------
// The main window

gx::MRESULT MAINWNDPROC(gx::HWND hwnd, gx::MSGID msg, gx::MPARAM mp1, gx::MPARAM mp2) {
    switch (msg) {
    case gx::msg::Create:
        gx::PostMsg(hwnd, gx::msg::Command, gx::MpFromShort(cmd::ShowStartupAbout), 0);
        return 0;
    case MsgCreateControls:
        CreateControls(hwnd);
        return 0;
    case gx::msg::Paint: {
        gx::RECT invalid{};
        gx::HPS ps = gx::BeginPaint(hwnd, 0, &invalid);
        gx::FillRect(ps, &invalid, gx::clr::WindowBackground);
        gx::EndPaint(ps);
        return 0;
    }
    case gx::msg::Command:
        RunCommand(gx::Short1(mp1));
        return 0;
    case gx::msg::Control:
        HandleTick(gx::Short1(mp1), gx::Short2(mp1));
        return 0;
    case gx::msg::Char:
        MoveFocus(mp1, mp2);
        return 0;
    case help::hm::Error:
        HandleHelpError(gx::Long(mp1));
        return 0;
    case help::hm::QueryKeysHelp:
        return KeysHelpPanel;
    default:
        return gx::DefWindowProc(hwnd, msg, mp1, mp2);
    }
}

// ---------------------------------------------------------------------------------------------
// The product-information box

gx::MRESULT ABOUTBOXWNDPROC(gx::HWND dialog, gx::MSGID msg, gx::MPARAM mp1, gx::MPARAM mp2) {
    switch (msg) {
    case gx::msg::InitDlg:
        PlaceDialog(dialog);
        return 0;
    case gx::msg::Command:
        gx::DismissDlg(dialog, 1);
        if (StartupAbout) {
            // The start-up screen is gone: the main window appears, sized to the screen, and
            // gets its controls.
            std::int32_t cx, cy;
            MainFrameSize(gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CxScreen),
                          gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CyScreen), cx, cy);
            gx::SetWindowPos(MainFrame, 0, 0, 0, cx, cy, gx::swp::Size | gx::swp::Show | gx::swp::Activate);
            gx::PostMsg(MainClient, MsgCreateControls, 0, 0);
            StartupAbout = 0;
        }
        return 0;
    default:
        return gx::DefDlgProc(dialog, msg, mp1, mp2);
    }
}

// ---------------------------------------------------------------------------------------------
// Dialog placement and frames

gx::POINT DialogPosition(std::int32_t cx, std::int32_t cy, const gx::SWP& owner, bool overOwner,
                         std::int32_t screenCx, std::int32_t screenCy) {
    gx::POINT p;
    if (overOwner) {
        p.x = owner.x + owner.cx / 2 - cx / 2;
        p.y = owner.y + owner.cy / 2 - cy / 2;
    } else {
        p.x = screenCx / 2 - cx / 2;
        p.y = screenCy / 2 - cy / 2;
    }
    if (p.x < 0) p.x = 0;
    if (p.y < 0) p.y = 0;
    if (p.x + cx > screenCx) p.x = screenCx - cx;
    if (p.y + cy > screenCy) p.y = screenCy - cy;
    return p;
}

void PlaceDialog(gx::HWND dialog) {
    gx::SWP self{};
    gx::SWP owner{};
    gx::QueryWindowPos(dialog, &self);
    // Without an owner whose position can be read, the dialog goes to the middle of the screen.
    bool overOwner = gx::IsWindowVisible(MainFrame) &&
                     gx::QueryWindowPos(gx::QueryWindow(dialog, gx::qw::Owner), &owner);
    gx::POINT p = DialogPosition(self.cx, self.cy, owner, overOwner,
                                 gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CxScreen),
                                 gx::QuerySysValue(gx::HWND_DESKTOP, gx::sv::CyScreen));
    gx::SetWindowPos(dialog, gx::HWND_TOP, p.x, p.y, 0, 0,
                     gx::swp::Move | gx::swp::ZOrder | gx::swp::Show | gx::swp::Activate);
}

void SetUpDialogFrame(gx::HWND dialog) {
    gx::HWND menu = gx::LoadMenu(dialog, nullptr, DialogFrameResources);
    if (menu == 0) return;
    gx::SetWindowBits(menu, gx::qwl::Style, gx::ms::TitleButton, gx::ms::TitleButton);
    gx::SetWindowULong(menu, gx::qwl::Id, gx::fid::SysMenu);
    gx::SendMsg(menu, gx::mm::SetItemHandle, gx::MpFromShort(gx::sc::SysMenu),
                gx::GetSysBitmap(gx::HWND_DESKTOP, gx::sbmp::ChildSysMenu));
    gx::SendMsg(dialog, gx::msg::UpdateFrame, gx::fcf::SysMenu, 0);
    gx::HACCEL keys = gx::LoadAccelTable(AnchorBlock, nullptr, DialogFrameResources);
    if (keys != 0) gx::SetAccelTable(AnchorBlock, keys, dialog);
}
