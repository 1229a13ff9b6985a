// The look the controls share: the colours, line boxes and text with its mnemonic marked, drawn
// into the cell frame buffer (lock held). Each kind of window draws itself beside its
// behaviour, and answers the clicks on the parts it draws (frame.cpp, button.cpp,
// statictext.cpp, combobox.cpp, menu.cpp); screen.cpp composes the windows into the screen.
//
// The look: a blue desktop; windows with a light face and a frame of line characters; the
// active window's title bar in blue, inactive ones in the face colour; the menu bar with the
// mnemonic letters in red; pull-downs framed, the highlighted item in cyan, disabled items
// dimmed; push buttons in brackets, the default one marked with arrows; the keyboard focus in
// blue.
#pragma once
#include <string>

#include "platform/window/internal.h"

namespace gx::detail {

inline constexpr std::uint8_t kFace = col::White;
inline constexpr std::uint8_t kText = col::Black;
inline constexpr std::uint8_t kDesk = col::Blue;
inline constexpr std::uint8_t kFocusBg = col::Blue;
inline constexpr std::uint8_t kFocusFg = col::BrightWhite;
inline constexpr std::uint8_t kHotBg = col::Cyan;
inline constexpr std::uint8_t kMnemonic = col::Red;
inline constexpr std::uint8_t kDisabled = col::Gray;

struct Box {
    char32_t h, v, tl, tr, bl, br, lt, rt;
};
inline constexpr Box kSingle{U'─', U'│', U'┌', U'┐', U'└', U'┘', U'├', U'┤'};
inline constexpr Box kDouble{U'═', U'║', U'╔', U'╗', U'╚', U'╝', U'╟', U'╢'};


void DrawBox(FrameBuffer& fb, const CellRect& r, const Box& b, std::uint8_t fg, std::uint8_t bg, const CellRect& clip);
// Text with its mnemonic letter marked; answers the column after it. Stops at a tab.
int MnemonicText(FrameBuffer& fb, int c, int r, const std::string& text, std::uint8_t fg, std::uint8_t bg,
                 std::uint8_t mfg, std::uint8_t attr, const CellRect& clip);
std::string CutAtTab(const std::string& s);

// The look of each kind of window: r its cells, clip what may be drawn.
void DrawFrame(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip);        // frame.cpp
void DrawMinimizedFrames(FrameBuffer& fb);   // their labels along the bottom row            // frame.cpp
void DrawStatic(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip);       // statictext.cpp
void DrawButton(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip);       // button.cpp
void DrawCombo(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip);        // combobox.cpp
void DrawComboList(FrameBuffer& fb, WindowRec* combo);   // the open list over everything      // combobox.cpp
void DrawEntry(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip);        // entryfield.cpp
void DrawMenuWindow(FrameBuffer& fb, WindowRec* w, const CellRect& r, const CellRect& clip);   // menu.cpp
void DrawPulldown(FrameBuffer& fb, const MenuBox& b);                                          // menu.cpp

// Clicks on what a control draws outside the window under the pointer (lock held): c, r the
// cell, x, y the screen pixels. Each answers true when the click is dealt with.
bool MenuClickL(WindowRec* menu, int c, int r, int x, int y);   // the open menu     menu.cpp
bool ComboListClickL(WindowRec* combo, int c, int r);          // the open list     combobox.cpp
Window MinimizedFrameAtL(int c);                               // bottom-row label  frame.cpp

}  // namespace gx::detail
