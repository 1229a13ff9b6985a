/*
 * Drives the main window from the start-up screen to the exit. Creation posts the command that
 * opens the product-information box; its first closing sizes and shows the frame and posts
 * MsgCreateControls, which makes the check boxes. From then on, ticks keep Groups, DesktopGroups,
 * TickedCount and the menu items in step, and menu commands open dialogs, ask for help or run the
 * install. InstallRunning shuts out ticks, focus keys and a second install while one runs. The
 * layout and position functions only compute from the sizes passed to them.
 */
#include "install/mainwindow.h"

#include <cstring>

#include "install/desktop/catalogue.h"
#include "install/drivesdlg.h"
#include "install/installcmd.h"
#include "install/resources.h"
#include "install/state.h"
#include "platform/help/help.h"

std::uint32_t InstallRunning = 0;

namespace {

// Number of the instruction line (it shares 0 with the first check box: only check boxes send
// notifications) and of the first result line.
constexpr std::uint32_t InstructionLine = 0;
// ReportResults finds the result lines through a constant of its own with the same value, so the
// two must stay equal: group 2's line is 12 in both.
constexpr std::uint32_t FirstResultLine = 10;

// The layout is designed for a 640 x 480 screen and scaled to the one in use.
void ScaleFactors(std::int32_t screenCx, std::int32_t screenCy, float& xs, float& ys) {
    // An 800 x 480 screen gives the factors 1.25 and 1.0.
    xs = static_cast<float>(screenCx) / 640.0f;
    ys = static_cast<float>(screenCy) / 480.0f;
}

std::int32_t Truncate(float value) { return static_cast<std::int32_t>(value); }

void ShowProductInformation() {
    gx::ShowDialog(gx::kDesktop, MainFrame, ABOUTBOXWNDPROC, nullptr, AboutDialog, nullptr);
}

// The main window's message boxes about help: title text 31, owner MainFrame, window number 1,
// warning icon, OK, movable.
void ShowHelpMessage(std::uint32_t text) {
    char message[TextSize];
    char title[TextSize];
    LoadInstallText(text, message, sizeof message);
    LoadInstallText(31, title, sizeof title);
    gx::MessageBox(gx::kDesktop, MainFrame, message, title, MainFrameWindow,
                   gx::msgbox::Ok | gx::msgbox::IconWarning | gx::msgbox::Movable);
}

void AskHelp(gx::MessageId request) {
    // Without a help instance the request is dropped, which is also the case after HandleHelpError
    // has destroyed it.
    if (HelpInstance) gx::Send(HelpInstance, request, 0, 0);
}

void EnableSelectionItems(bool enable) {
    gx::Window menu = gx::ChildById(MainFrame, gx::frameid::Menu);
    gx::EnableMenuItem(menu, cmd::SetDrives, enable);
    gx::EnableMenuItem(menu, cmd::Install, enable);
}

// The group whose check box has the keyboard focus, 3 when none has it.
int FocusGroup() {
    // The test for a null focus matters before the controls exist: a missing focus would otherwise
    // equal a check box that has not been created yet.
    gx::Window focus = gx::GetFocus();
    for (int g = 0; g < GroupCount; ++g)
        if (focus && Groups[g].checkBox == focus) return g;
    return GroupCount;
}

// Runs the install with the check boxes disabled, so that a click cannot change the selection
// under it; the focus goes back to the check box that had it.
void RunInstallCommand() {
    // A second install command that arrives during a run is dropped, not queued.
    if (InstallRunning) return;
    InstallRunning = 1;
    // The focus is read before the boxes are disabled, while it can still be on one of them.
    int focused = FocusGroup();
    for (const GroupRecord& g : Groups)
        if (g.checkBox) gx::EnableWindow(g.checkBox, false);
    RunInstall();
    for (const GroupRecord& g : Groups)
        if (g.checkBox) gx::EnableWindow(g.checkBox, true);
    InstallRunning = 0;
    // The focus is put back only while the main frame is active, so that it is not pulled away
    // from a window the user has moved to.
    if (focused < GroupCount && gx::GetActiveWindow() == MainFrame)
        gx::SetFocus(Groups[focused].checkBox);
}

void RunCommand(std::uint16_t command) {
    switch (command) {
    // Both commands open the same box; the box tells the start-up showing from a later one by
    // StartupAbout, not by the command.
    case cmd::ShowStartupAbout:
    case cmd::ProductInformation:
        ShowProductInformation();
        break;
    case cmd::SetDrives:
        gx::ShowDialog(gx::kDesktop, MainFrame, SETDRIVESWNDPROC, nullptr, DrivesDialog, nullptr);
        break;
    case cmd::Install:
        RunInstallCommand();
        break;
    case cmd::Exit:
        gx::Post(MainFrame, gx::msg::Quit, 0, 0);
        break;
    case cmd::UsingHelp:
        AskHelp(help::msg::ShowUsingHelp);
        break;
    case cmd::GeneralHelp:
        AskHelp(help::msg::ShowGeneralHelp);
        break;
    case cmd::KeysHelp:
        AskHelp(help::msg::ShowKeysHelp);
        break;
    case cmd::HelpIndex:
        AskHelp(help::msg::ShowIndex);
        break;
    default:
        break;
    }
}

void CreateControls(gx::Window client) {
    gx::FontMetrics metrics{};
    gx::Canvas ps = gx::GetCanvas(client);
    gx::GetFontMetrics(ps, sizeof metrics, &metrics);
    // The canvas serves only to measure the font and is given back before the controls are made.
    gx::ReleaseCanvas(ps);
    const std::int32_t h = metrics.maxBaselineExtent;
    const std::int32_t w = metrics.internalLeading + metrics.averageCharWidth;

    char instruction[TextSize];
    // The text's length sets the width of its line, so the text has to be loaded before the layout
    // is computed.
    const int length = LoadInstallText(33, instruction, sizeof instruction);
    const ControlLayout l = LayOutControls(gx::SystemValue(gx::sysvalue::ScreenWidth),
                                           gx::SystemValue(gx::sysvalue::ScreenHeight), h, w, length);

    gx::CreateWindow(client, gx::classname::Static, instruction, gx::style::Visible | gx::staticstyle::Text, l.instructionX,
                     l.instructionY, l.instructionCx, l.instructionCy, client, gx::kTop, InstructionLine,
                     nullptr, nullptr);
    for (int g = 0; g < GroupCount; ++g) {
        // The control number is the group's index, and HandleTick uses it as such to find the
        // group in Groups and DesktopGroups.
        Groups[g].checkBox = gx::CreateWindow(client, gx::classname::Button, Groups[g].label,
                                              gx::style::Visible | gx::buttonstyle::AutoCheckBox, l.boxX, l.boxY[g], l.boxCx,
                                              l.boxCy, client, gx::kTop, static_cast<std::uint32_t>(g),
                                              nullptr, nullptr);
        gx::CreateWindow(client, gx::classname::Static, "", gx::style::Visible | gx::style::Group | gx::staticstyle::Text, l.resultX,
                         l.resultY[g], l.resultCx, l.resultCy, client, gx::kTop,
                         FirstResultLine + static_cast<std::uint32_t>(g), nullptr, nullptr);
    }
    gx::SetFocus(Groups[0].checkBox);
}

void HandleTick(std::uint16_t group, std::uint16_t code) {
    if (code != gx::notify::Clicked && code != gx::notify::DoubleClicked) return;
    if (group >= GroupCount || InstallRunning) return;
    // A double click comes after a single click, and the pair toggles the box twice. The first
    // click saves SpaceConfirmed before a new tick can clear it, and the second puts it back: from
    // an unticked box with SpaceConfirmed 1, the click gives ticked and 0, the double click
    // unticked and 1 again.
    if (code == gx::notify::DoubleClicked)
        SpaceConfirmed = SavedSpaceConfirmed;
    else
        SavedSpaceConfirmed = SpaceConfirmed;

    GroupRecord& g = Groups[group];
    // The desktop step's `ticked` follows `selected`; the reset after an install leaves it.
    // The automatic check box has toggled itself already; the count follows the flag, so that
    // it stays right even for a notification that did not change the tick.
    if (gx::IsChecked(g.checkBox)) {
        if (!g.selected) ++TickedCount;
        g.selected = 1;
        DesktopGroups[group].ticked = 1;
        // A newly ticked group needs room that the accepted check did not count, so the check is
        // due again. Unticking only lowers the need and leaves the confirmation standing.
        if (code == gx::notify::Clicked) SpaceConfirmed = 0;
    } else {
        if (g.selected) --TickedCount;
        g.selected = 0;
        DesktopGroups[group].ticked = 0;
    }
    // Setting drives and installing make sense only with at least one group ticked.
    EnableSelectionItems(TickedCount != 0);
}

void MoveFocus(gx::Param param1, gx::Param param2) {
    const std::uint16_t flags = gx::Low16(param1);
    // Releases are skipped so that one key press moves the focus once, and character keys without
    // a virtual key code do not move it at all.
    if ((flags & gx::keyflag::Release) || !(flags & gx::keyflag::VirtualKey) || InstallRunning) return;
    int target;
    switch (gx::High16(param2)) {
    case gx::key::Tab:
    case gx::key::Right:
    case gx::key::Down:
        // With the focus on no check box, FocusGroup gives 3; moving forward then lands on group 0
        // and moving back on group 2.
        target = NextGroup(FocusGroup());
        break;
    case gx::key::Backtab:
    case gx::key::Left:
    case gx::key::Up:
        target = PreviousGroup(FocusGroup());
        break;
    default:
        return;
    }
    // The handle is still null until MsgCreateControls has been handled.
    if (Groups[target].checkBox) gx::SetFocus(Groups[target].checkBox);
}

void HandleHelpError(std::uint32_t code) {
    // Running out of memory ends help for the session: the user is told, the instance is
    // destroyed, and the cleared handle makes AskHelp drop later requests. Other errors only show
    // a message and keep the instance.
    if (HelpInstance && code == help::error::NoMemory) {
        ShowHelpMessage(40);
        help::DestroyInstance(HelpInstance);
        HelpInstance = {};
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
    // Group 0 gets the largest y. On a 480-line screen the boxes lie at 185, 120 and 55 and their
    // result lines at 165, 100 and 35. Each step starts from the y already cut to a whole number,
    // so the cuts add up: on 600 lines the boxes lie at 231, 149 and 67, although 55 scaled
    // directly would give 68.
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
    // On an 800 x 480 screen the width is 621.25, cut to 621, and the height stays 320.
    cx = Truncate(497 * xs);
    cy = Truncate(320 * ys);
}

// Both functions wrap round, and both take 3, no focus, as standing outside the row: next gives 0,
// previous gives 2.
int NextGroup(int index) { return index >= GroupCount - 1 ? 0 : index + 1; }
int PreviousGroup(int index) { return index <= 0 || index >= GroupCount ? GroupCount - 1 : index - 1; }

// ---------------------------------------------------------------------------------------------
// The main window

gx::Reply MAINWNDPROC(gx::Window hwnd, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case gx::msg::Create:
        // The layout keeps its designed positions, which cut the instruction line on an 80-column
        // screen; the terminal's status line then names a size that shows it whole.
        gx::SuggestScreenSize(BestScreenWidth, BestScreenHeight);
        // Posting instead of calling lets the window's creation finish before the start-up screen
        // opens.
        gx::Post(hwnd, gx::msg::Command, gx::NumberParam(cmd::ShowStartupAbout), 0);
        return 0;
    case MsgCreateControls:
        CreateControls(hwnd);
        return 0;
    case gx::msg::Paint: {
        gx::Rect invalid{};
        gx::Canvas ps = gx::BeginPaint(hwnd, {}, &invalid);
        // Only the background is painted here; the texts and boxes are child windows of their own.
        gx::FillRect(ps, &invalid, gx::colour::WindowBackground);
        gx::EndPaint(ps);
        return 0;
    }
    case gx::msg::Command:
        RunCommand(gx::Low16(param1));
        return 0;
    case gx::msg::Notify:
        HandleTick(gx::Low16(param1), gx::High16(param1));
        return 0;
    case gx::msg::Char:
        MoveFocus(param1, param2);
        return 0;
    case help::msg::Error:
        HandleHelpError(gx::Low32(param1));
        return 0;
    case help::msg::AskKeysHelp:
        // The reply itself carries the number of the keys-help panel back to the sender.
        return KeysHelpPanel;
    default:
        return gx::DefaultWindowProc(hwnd, msg, param1, param2);
    }
}

// ---------------------------------------------------------------------------------------------
// The product-information box

gx::Reply ABOUTBOXWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2) {
    switch (msg) {
    case gx::msg::InitDialog:
        PlaceDialog(dialog);
        return 0;
    case gx::msg::Command:
        // Any command closes the box, whichever control or key sent it.
        gx::DismissDialog(dialog, 1);
        // This runs for the first closing only. Were StartupAbout left set, each later closing of
        // the box would post MsgCreateControls again and make a second set of controls over the
        // first.
        if (StartupAbout) {
            // The start-up screen is gone: the main window appears, sized to the screen, and
            // gets its controls.
            std::int32_t cx, cy;
            MainFrameSize(gx::SystemValue(gx::sysvalue::ScreenWidth),
                          gx::SystemValue(gx::sysvalue::ScreenHeight), cx, cy);
            gx::PlaceWindow(MainFrame, {}, 0, 0, cx, cy, gx::place::Size | gx::place::Show | gx::place::Activate);
            gx::Post(MainClient, MsgCreateControls, 0, 0);
            StartupAbout = 0;
        }
        return 0;
    default:
        return gx::DefaultDialogProc(dialog, msg, param1, param2);
    }
}

// ---------------------------------------------------------------------------------------------
// Dialog placement and frames

gx::Point DialogPosition(std::int32_t cx, std::int32_t cy, const gx::Placement& owner, bool overOwner,
                         std::int32_t screenCx, std::int32_t screenCy) {
    gx::Point p;
    if (overOwner) {
        // The two centres are laid on each other, then the result is held to the screen. For a
        // 300-wide dialog over an owner at x 500 with width 200 on a 640-wide screen, the centred
        // x is 600 - 150 = 450; its right edge would be at 750, so x becomes 340.
        p.x = owner.x + owner.width / 2 - cx / 2;
        p.y = owner.y + owner.height / 2 - cy / 2;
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

void PlaceDialog(gx::Window dialog) {
    gx::Placement self{};
    gx::Placement owner{};
    gx::GetPlacement(dialog, &self);
    // Without an owner whose position can be read, the dialog goes to the middle of the screen.
    bool overOwner = gx::IsWindowVisible(MainFrame) &&
                     gx::GetPlacement(gx::RelatedWindow(dialog, gx::relation::Owner), &owner);
    gx::Point p = DialogPosition(self.width, self.height, owner, overOwner,
                                 gx::SystemValue(gx::sysvalue::ScreenWidth),
                                 gx::SystemValue(gx::sysvalue::ScreenHeight));
    // The zero width and height have no effect, since the flags do not include Size: the dialog
    // keeps the size it was created with.
    gx::PlaceWindow(dialog, gx::kTop, p.x, p.y, 0, 0,
                     gx::place::Move | gx::place::ZOrder | gx::place::Show | gx::place::Activate);
}

void SetUpDialogFrame(gx::Window dialog) {
    gx::Window menu = gx::LoadMenu(dialog, nullptr, DialogFrameResources);
    // Without the menu resource the dialog simply keeps its frame as it is, and the keys are not
    // loaded either.
    if (!menu) return;
    gx::SetBits(menu, gx::word::Style, gx::menustyle::TitleButton, gx::menustyle::TitleButton);
    // The menu must carry the system menu's number before FrameChanged is sent, because the frame
    // knows its parts by these numbers.
    gx::SetWord(menu, gx::word::Id, gx::frameid::SystemMenu);
    gx::Send(menu, gx::menumsg::SetItemBitmap, gx::NumberParam(gx::syscmd::OpenSystemMenu),
                gx::HandleParam(gx::StockBitmap(gx::stockbitmap::ChildSystemMenu)));
    gx::Send(dialog, gx::msg::FrameChanged, gx::frameflag::SystemMenu, 0);
    // The key table is optional: if it cannot be loaded, the system menu set up above still stays.
    gx::KeyTable keys = gx::LoadKeyTable(AnchorBlock, nullptr, DialogFrameResources);
    if (keys) gx::SetKeyTable(AnchorBlock, keys, dialog);
}
