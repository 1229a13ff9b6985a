// The main window: a frame with a menu bar and a client that holds the instruction line and,
// per component group, a check box and a result line; the product-information box, which also
// serves as the start-up screen; and the placement and frame set-up the program's dialogs get
// when they open.
#pragma once
#include <cstdint>

#include "platform/window/gx.h"

// Window procedure of the main window's client (class "BKInstWindow").
gx::Reply MAINWNDPROC(gx::Window hwnd, gx::MessageId msg, gx::Param param1, gx::Param param2);
// Dialog procedure of dialog 101, the product-information box.
gx::Reply ABOUTBOXWNDPROC(gx::Window dialog, gx::MessageId msg, gx::Param param1, gx::Param param2);

// Places a dialog over its owner while the main frame is visible, else in the middle of the
// screen, holds it on the screen, brings it to the top, shows and activates it.
void PlaceDialog(gx::Window dialog);
// Gives a dialog with a title bar the system menu and the move and size keys of resource 400.
void SetUpDialogFrame(gx::Window dialog);

// Where PlaceDialog puts a dialog of cx x cy: over the owner rectangle when `overOwner`, else
// in the middle of the screen; then held on the screen.
gx::Point DialogPosition(std::int32_t cx, std::int32_t cy, const gx::Placement& owner, bool overOwner,
                         std::int32_t screenCx, std::int32_t screenCy);

// Pixel layout of the main window's controls for a screen of the given size and a font of
// cell height h and width w (internal leading + average character width).
struct ControlLayout {
    std::int32_t instructionX, instructionY, instructionCx, instructionCy;
    std::int32_t boxX, boxY[3], boxCx, boxCy;
    std::int32_t resultX, resultY[3], resultCx, resultCy;
};
ControlLayout LayOutControls(std::int32_t screenCx, std::int32_t screenCy, std::int32_t h, std::int32_t w,
                             std::int32_t instructionChars);

// The smallest screen on which the main window shows its instruction line whole: 100 x 30
// cells of 8 x 16 pixels.
inline constexpr std::int32_t BestScreenWidth = 800;
inline constexpr std::int32_t BestScreenHeight = 480;
// Size of the main frame after the start-up screen: 497 x 320 scaled to the screen.
void MainFrameSize(std::int32_t screenCx, std::int32_t screenCy, std::int32_t& cx, std::int32_t& cy);

// The focus movement among the check boxes: the next and the previous group of `index`
// (0 to 2, or 3 when no check box has the focus).
int NextGroup(int index);
int PreviousGroup(int index);

// Set while the install command runs: the check boxes are disabled, so that the selection
// cannot change under a running install.
extern std::uint32_t InstallRunning;
