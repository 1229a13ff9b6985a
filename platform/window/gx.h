// gx: the window system.
//
// A small message-driven window system. Every thread that talks to windows gets an anchor
// (Initialize) and a message queue (CreateMsgQueue). Windows have a class, a window procedure,
// a parent, an owner, an id, a style, a text and a rectangle in pixels with the origin at the
// bottom-left corner of the screen (children: of their parent). Each window belongs to the
// thread that created it.
//
//   PostMsg   queues a message for the window's thread and returns at once.
//   SendMsg   calls the window procedure directly when the caller owns the window; from any
//             other thread it hands the message to the owner and blocks until the owner has
//             handled it. A thread handles messages sent to it whenever it waits inside gx:
//             in GetMsg, in a modal loop (dialog, message box, menu), and while it is itself
//             waiting in a SendMsg.
//
// Messages carry two pointer-sized parameters (MPARAM). Numbers from msg::User (0x1000) up are
// the program's own. The surface is C-like: plain handles, numeric ids, plain structures, no
// exceptions. Calls that fail answer 0 / false (or a documented error value); they never crash
// on a stale or unknown handle.
//
// The screen is measured in pixels; the display maps it onto a grid of 8 x 16-pixel character
// cells (an 80 x 30 terminal is a 640 x 480 screen). The font metrics match that cell. Dialog
// units are a quarter of the average character width (2 px) horizontally and an eighth of the
// character height (2 px) vertically.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/resources.h"

namespace gx {

// ---------------------------------------------------------------------------------------------
// Handles and basic types

using HAB = std::uint32_t;       // anchor of a thread; 0 = none
using HMQ = std::uint32_t;       // message queue; 0 = none
using HWND = std::uint32_t;      // window; 0 = none
using HPS = std::uint32_t;       // presentation space (painting); 0 = none
using HACCEL = std::uint32_t;    // accelerator table; 0 = none
using HBITMAP = std::uint32_t;   // bitmap (stock bitmaps only); 0 = none
using HSWITCH = std::uint32_t;   // task-list entry; 0 = none
using HMODULE = const ResourceModule*;   // resources; nullptr = the program's own (RegisterResources)
using MSGID = std::uint32_t;
using MPARAM = std::uintptr_t;
using MRESULT = std::uintptr_t;

// Window procedure (also dialog procedures).
using WNDPROC = MRESULT (*)(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);

// The desktop window: parent of every top-level window.
inline constexpr HWND HWND_DESKTOP = 1;
// Insert-behind values for SetWindowPos.
inline constexpr HWND HWND_TOP = 3;
inline constexpr HWND HWND_BOTTOM = 4;

struct POINT {
    std::int32_t x;
    std::int32_t y;
};

// A rectangle: left and bottom inclusive, right and top exclusive.
struct RECT {
    std::int32_t xLeft;
    std::int32_t yBottom;
    std::int32_t xRight;
    std::int32_t yTop;
};

// A message taken from a queue.
struct QMSG {
    HWND hwnd;
    MSGID msg;
    MPARAM mp1;
    MPARAM mp2;
    std::uint32_t time;   // milliseconds since the window system started
    POINT ptl;            // pointer position (screen) when the message was queued
};

// Parameter packing.
constexpr MPARAM MpFrom2Short(std::uint16_t lo, std::uint16_t hi) {
    return static_cast<MPARAM>(lo) | (static_cast<MPARAM>(hi) << 16);
}
constexpr MPARAM MpFromShort(std::uint16_t v) { return v; }
constexpr MPARAM MpFromLong(std::uint32_t v) { return v; }
inline MPARAM MpFromPtr(const void* p) { return reinterpret_cast<MPARAM>(p); }
constexpr std::uint16_t Short1(MPARAM mp) { return static_cast<std::uint16_t>(mp & 0xFFFF); }
constexpr std::uint16_t Short2(MPARAM mp) { return static_cast<std::uint16_t>((mp >> 16) & 0xFFFF); }
constexpr std::uint32_t Long(MPARAM mp) { return static_cast<std::uint32_t>(mp); }
template <class T>
T* PtrFromMp(MPARAM mp) { return reinterpret_cast<T*>(mp); }

// ---------------------------------------------------------------------------------------------
// Messages

namespace msg {
inline constexpr MSGID Null = 0x0000;
inline constexpr MSGID Create = 0x0001;         // mp1: control data, mp2: CREATESTRUCT*
inline constexpr MSGID Destroy = 0x0002;
inline constexpr MSGID Enable = 0x0004;         // mp1: 1 enabled, 0 disabled
inline constexpr MSGID Show = 0x0005;           // mp1: 1 shown, 0 hidden
inline constexpr MSGID Move = 0x0006;
inline constexpr MSGID Size = 0x0007;           // mp1: old cx,cy  mp2: new cx,cy (Short1/Short2)
inline constexpr MSGID Adjust = 0x0008;         // mp1: SWP* about to be applied (may change it)
inline constexpr MSGID Close = 0x0029;          // default: frame posts Quit, dialog cancels
inline constexpr MSGID Quit = 0x002A;           // GetMsg answers false on it
inline constexpr MSGID Paint = 0x0023;
inline constexpr MSGID Command = 0x0020;        // mp1: Short1 command id; mp2: Short1 source (cmdsrc)
inline constexpr MSGID SysCommand = 0x0021;     // mp1: Short1 sc:: command; mp2 as Command
inline constexpr MSGID Help = 0x0022;           // mp1: Short1 id; mp2 as Command
inline constexpr MSGID Control = 0x0030;        // mp1: Short1 control id, Short2 notification code; mp2: control hwnd
inline constexpr MSGID InitDlg = 0x003B;        // mp1: window to get the focus; mp2: creation parameter. Answer 1 if the procedure set the focus itself
inline constexpr MSGID SetFocus = 0x000F;       // mp1: the other window; mp2: 1 gaining, 0 losing
inline constexpr MSGID Activate = 0x000D;       // mp1: 1 active, 0 inactive; mp2: the other window
inline constexpr MSGID SetWindowParams = 0x0039;   // mp1: WNDPARAMS*; answer 1 if done
inline constexpr MSGID QueryWindowParams = 0x003A; // mp1: WNDPARAMS*; answer 1 if done
inline constexpr MSGID Char = 0x007A;           // mp1: Short1 kc:: flags; mp2: Short1 character, Short2 virtual key (vk::)
inline constexpr MSGID Button1Down = 0x0071;    // mp1: Short1 x, Short2 y (window coordinates)
inline constexpr MSGID Button1Up = 0x0072;
inline constexpr MSGID Button1DblClk = 0x0073;
inline constexpr MSGID UpdateFrame = 0x0042;    // mp1: fcf:: flags of the frame controls that changed
inline constexpr MSGID MenuSelect = 0x0034;     // to the menu's owner when an item is chosen: mp1 item id
inline constexpr MSGID MenuEnd = 0x0035;        // a menu closed
inline constexpr MSGID Timer = 0x0024;          // mp1: timer id
// 0x0E00 to 0x0EFF: reserved for the help manager's notifications (platform/help).
inline constexpr MSGID HelpBase = 0x0E00;
inline constexpr MSGID User = 0x1000;           // first program-defined message
}  // namespace msg

// Sources of Command / SysCommand / Help (Short1 of mp2); Short2 of mp2 is 1 for the mouse.
namespace cmdsrc {
inline constexpr std::uint16_t PushButton = 1;
inline constexpr std::uint16_t Menu = 2;
inline constexpr std::uint16_t Accelerator = 3;
inline constexpr std::uint16_t Other = 0;
}  // namespace cmdsrc

// System commands.
namespace sc {
inline constexpr std::uint16_t Size = 0x8000;
inline constexpr std::uint16_t Move = 0x8001;
inline constexpr std::uint16_t Minimize = 0x8002;
inline constexpr std::uint16_t Maximize = 0x8003;
inline constexpr std::uint16_t Close = 0x8004;
inline constexpr std::uint16_t Restore = 0x8008;
inline constexpr std::uint16_t SysMenu = 0x800A;     // open the system menu
inline constexpr std::uint16_t AppMenu = 0x800B;     // open the menu bar
inline constexpr std::uint16_t TaskManager = 0x8011;
}  // namespace sc

// Flags of Char (Short1 of mp1).
namespace kc {
inline constexpr std::uint16_t Char = 0x0001;        // Short1 of mp2 holds a character
inline constexpr std::uint16_t VirtualKey = 0x0002;  // Short2 of mp2 holds a virtual key
inline constexpr std::uint16_t KeyUp = 0x0040;
inline constexpr std::uint16_t Shift = 0x0008;
inline constexpr std::uint16_t Ctrl = 0x0010;
inline constexpr std::uint16_t Alt = 0x0020;
}  // namespace kc

// Virtual keys (Short2 of mp2 of Char).
namespace vk {
inline constexpr std::uint16_t Backspace = 0x05;
inline constexpr std::uint16_t Tab = 0x06;
inline constexpr std::uint16_t Backtab = 0x07;    // Shift+Tab
inline constexpr std::uint16_t Newline = 0x08;    // Enter
inline constexpr std::uint16_t Enter = 0x1E;      // Enter on the numeric pad
inline constexpr std::uint16_t Shift = 0x09;
inline constexpr std::uint16_t Ctrl = 0x0A;
inline constexpr std::uint16_t Alt = 0x0B;
inline constexpr std::uint16_t Esc = 0x0F;
inline constexpr std::uint16_t Space = 0x10;
inline constexpr std::uint16_t PageUp = 0x11;
inline constexpr std::uint16_t PageDown = 0x12;
inline constexpr std::uint16_t End = 0x13;
inline constexpr std::uint16_t Home = 0x14;
inline constexpr std::uint16_t Left = 0x15;
inline constexpr std::uint16_t Up = 0x16;
inline constexpr std::uint16_t Right = 0x17;
inline constexpr std::uint16_t Down = 0x18;
inline constexpr std::uint16_t Insert = 0x1A;
inline constexpr std::uint16_t Delete = 0x1B;
inline constexpr std::uint16_t F1 = 0x20;         // F1 .. F12 are consecutive
inline constexpr std::uint16_t F2 = 0x21;
inline constexpr std::uint16_t F3 = 0x22;
inline constexpr std::uint16_t F4 = 0x23;
inline constexpr std::uint16_t F5 = 0x24;
inline constexpr std::uint16_t F6 = 0x25;
inline constexpr std::uint16_t F7 = 0x26;
inline constexpr std::uint16_t F8 = 0x27;
inline constexpr std::uint16_t F9 = 0x28;
inline constexpr std::uint16_t F10 = 0x29;
inline constexpr std::uint16_t F11 = 0x2A;
inline constexpr std::uint16_t F12 = 0x2B;
}  // namespace vk

// ---------------------------------------------------------------------------------------------
// Styles and flags

// Window styles (all classes).
namespace ws {
inline constexpr std::uint32_t Visible = 0x80000000u;
inline constexpr std::uint32_t Disabled = 0x40000000u;
inline constexpr std::uint32_t ClipChildren = 0x20000000u;
inline constexpr std::uint32_t ClipSiblings = 0x10000000u;
inline constexpr std::uint32_t SaveBits = 0x04000000u;
inline constexpr std::uint32_t SyncPaint = 0x02000000u;
inline constexpr std::uint32_t Minimized = 0x01000000u;
inline constexpr std::uint32_t Maximized = 0x00800000u;
inline constexpr std::uint32_t Group = 0x00010000u;     // first control of a group
inline constexpr std::uint32_t TabStop = 0x00020000u;   // reached by Tab in a dialog
}  // namespace ws

// Class styles (RegisterClass).
namespace cs {
inline constexpr std::uint32_t SizeRedraw = 0x0004;   // redrawn in full when resized
inline constexpr std::uint32_t SyncPaint = 0x0002;
}  // namespace cs

// Frame creation flags (CreateStdWindow, dialog templates).
namespace fcf {
inline constexpr std::uint32_t TitleBar = 0x00000001;
inline constexpr std::uint32_t SysMenu = 0x00000002;
inline constexpr std::uint32_t Menu = 0x00000004;
inline constexpr std::uint32_t SizeBorder = 0x00000008;
inline constexpr std::uint32_t MinButton = 0x00000010;
inline constexpr std::uint32_t MaxButton = 0x00000020;
inline constexpr std::uint32_t MinMax = MinButton | MaxButton;
inline constexpr std::uint32_t Border = 0x00000100;
inline constexpr std::uint32_t DlgBorder = 0x00000200;
inline constexpr std::uint32_t ShellPosition = 0x00000400;   // the shell chooses position and size
inline constexpr std::uint32_t TaskList = 0x00000800;        // add a task-list entry
inline constexpr std::uint32_t Icon = 0x00004000;            // icon resource of the same id
inline constexpr std::uint32_t AccelTable = 0x00008000;      // accelerator table of the same id
inline constexpr std::uint32_t Standard = TitleBar | SysMenu | Menu | SizeBorder | MinMax |
                                          ShellPosition | TaskList | Icon | AccelTable;
}  // namespace fcf

// Ids of the frame controls (WindowFromID on a frame).
namespace fid {
inline constexpr std::uint32_t SysMenu = 0x8002;
inline constexpr std::uint32_t TitleBar = 0x8003;
inline constexpr std::uint32_t MinMax = 0x8004;
inline constexpr std::uint32_t Menu = 0x8005;
inline constexpr std::uint32_t Client = 0x8008;
}  // namespace fid

// Control styles.
namespace bs {   // buttons (class wc::Button)
inline constexpr std::uint32_t PushButton = 0x0000;
inline constexpr std::uint32_t CheckBox = 0x0001;
inline constexpr std::uint32_t AutoCheckBox = 0x0002;
inline constexpr std::uint32_t Default = 0x0400;         // the dialog's default push button
inline constexpr std::uint32_t NoPointerFocus = 0x0800;
}  // namespace bs
namespace ss {   // static controls (class wc::Static)
inline constexpr std::uint32_t Text = 0x0001;
inline constexpr std::uint32_t GroupBox = 0x0002;
inline constexpr std::uint32_t Icon = 0x0003;            // text "#n": icon resource n
}  // namespace ss
namespace dt {   // text layout of static text (combine with ss::Text)
inline constexpr std::uint32_t Left = 0x0000;
inline constexpr std::uint32_t Center = 0x0100;
inline constexpr std::uint32_t Right = 0x0200;
inline constexpr std::uint32_t Top = 0x0000;
inline constexpr std::uint32_t VCenter = 0x0400;
inline constexpr std::uint32_t Bottom = 0x0800;
inline constexpr std::uint32_t Mnemonic = 0x2000;        // "~" marks a mnemonic
inline constexpr std::uint32_t WordBreak = 0x4000;       // several lines, words wrapped
}  // namespace dt
namespace cbs {  // combination boxes (class wc::ComboBox)
inline constexpr std::uint32_t DropDownList = 0x0004;    // a drop-down list: choose only
}  // namespace cbs
namespace ms {   // menus (class wc::Menu)
inline constexpr std::uint32_t ActionBar = 0x0001;       // a horizontal menu bar
inline constexpr std::uint32_t TitleButton = 0x0002;     // a title-bar button (system menu)
}  // namespace ms

// Predefined window classes (names for CreateWindow and dialog templates).
namespace wc {
inline constexpr const char* Frame = "#1";
inline constexpr const char* ComboBox = "#2";
inline constexpr const char* Button = "#3";
inline constexpr const char* Menu = "#4";
inline constexpr const char* Static = "#5";
inline constexpr const char* TitleBar = "#9";
}  // namespace wc

// Control notifications (Short2 of mp1 of Control).
namespace bn {
inline constexpr std::uint16_t Clicked = 1;
inline constexpr std::uint16_t DblClicked = 2;
}  // namespace bn
namespace cbn {
inline constexpr std::uint16_t ShowList = 3;     // the list opened
inline constexpr std::uint16_t Select = 4;       // an entry was chosen
}  // namespace cbn

// Control messages.
namespace bm {
inline constexpr MSGID Click = 0x0120;           // act as if clicked
inline constexpr MSGID QueryCheck = 0x0124;      // answer 1 checked, 0 not
inline constexpr MSGID SetCheck = 0x0125;        // mp1: 1 or 0; answer the old state
inline constexpr MSGID SetDefault = 0x0128;      // mp1: 1 or 0
}  // namespace bm
namespace lm {   // the list of a drop-down list
inline constexpr MSGID QueryItemCount = 0x0160;
inline constexpr MSGID InsertItem = 0x0161;      // mp1: index or lit::End; mp2: const char*; answer the index or lit::Error
inline constexpr MSGID DeleteItem = 0x0162;      // mp1: index
inline constexpr MSGID SelectItem = 0x0164;      // mp1: index or lit::None
inline constexpr MSGID QuerySelection = 0x0165;  // answer the index or lit::None
inline constexpr MSGID QueryItemText = 0x0168;   // mp1: Short1 index, Short2 buffer size; mp2: char*; answer the length
inline constexpr MSGID DeleteAll = 0x016E;
}  // namespace lm
namespace lit {
inline constexpr MRESULT End = static_cast<MRESULT>(-1);
inline constexpr MRESULT None = static_cast<MRESULT>(-1);
inline constexpr MRESULT Error = static_cast<MRESULT>(-3);
}  // namespace lit
namespace mm {   // menus
inline constexpr MSGID InsertItem = 0x0180;      // mp1: MENUITEM*, mp2: const char* text; answer the index
inline constexpr MSGID DeleteItem = 0x0181;      // mp1: Short1 id, Short2 1 = search submenus
inline constexpr MSGID QueryItem = 0x0182;       // mp1: Short1 id, Short2 1 = search submenus; mp2: MENUITEM*; answer 1 found
inline constexpr MSGID SetItem = 0x0183;         // as QueryItem; the item takes style, attribute, bitmap and submenu from mp2
inline constexpr MSGID QueryItemCount = 0x0184;  // top-level items
inline constexpr MSGID SetItemAttr = 0x0192;     // mp1: Short1 id, Short2 1 = search submenus; mp2: Short1 mask, Short2 values; answer 1 found
inline constexpr MSGID QueryItemAttr = 0x0193;   // mp1 as SetItemAttr; mp2: Short1 mask; answer the attributes & mask
inline constexpr MSGID SetItemText = 0x018E;     // mp1: Short1 id; mp2: const char*
inline constexpr MSGID QueryItemText = 0x018B;   // mp1: Short1 id, Short2 buffer size; mp2: char*; answer the length
inline constexpr MSGID SetItemHandle = 0x01A0;   // mp1: Short1 id; mp2: HBITMAP for an item with mis::Bitmap
inline constexpr MSGID ItemIdFromPosition = 0x0190;   // mp1: index; answer the id or mit::Error
inline constexpr MSGID Open = 0x01A8;            // open the menu (pull down its first submenu, or itself)
}  // namespace mm
namespace mit {
inline constexpr std::uint16_t End = 0xFFFF;
inline constexpr std::uint16_t Error = 0xFFFF;
}  // namespace mit

// Message-box styles.
namespace mb {
inline constexpr std::uint32_t Ok = 0x0000;
inline constexpr std::uint32_t OkCancel = 0x0001;
inline constexpr std::uint32_t YesNo = 0x0004;
inline constexpr std::uint32_t YesNoCancel = 0x0005;
inline constexpr std::uint32_t Enter = 0x0007;          // a single Enter button
inline constexpr std::uint32_t Help = 0x2000;           // add a Help button
inline constexpr std::uint32_t NoIcon = 0x0000;
inline constexpr std::uint32_t IconQuestion = 0x0010;
inline constexpr std::uint32_t IconWarning = 0x0020;
inline constexpr std::uint32_t IconInformation = 0x0030;
inline constexpr std::uint32_t IconError = 0x0040;
inline constexpr std::uint32_t Moveable = 0x4000;       // a title bar and system menu: can be moved
inline constexpr std::uint32_t DefButton2 = 0x0100;
}  // namespace mb
// Message-box answers (button ids).
namespace mbid {
inline constexpr std::uint32_t Ok = 1;
inline constexpr std::uint32_t Cancel = 2;
inline constexpr std::uint32_t Yes = 6;
inline constexpr std::uint32_t No = 7;
inline constexpr std::uint32_t Help = 8;
inline constexpr std::uint32_t Enter = 9;
inline constexpr std::uint32_t Error = 0xFFFF;
}  // namespace mbid

// Dialog ids.
namespace did {
inline constexpr std::uint16_t Ok = 1;
inline constexpr std::uint16_t Cancel = 2;   // the command of the Esc key
inline constexpr std::uint32_t Error = 0xFFFF;
}  // namespace did

// SetWindowPos flags.
namespace swp {
inline constexpr std::uint32_t Size = 0x0001;
inline constexpr std::uint32_t Move = 0x0002;
inline constexpr std::uint32_t ZOrder = 0x0004;
inline constexpr std::uint32_t Show = 0x0008;
inline constexpr std::uint32_t Hide = 0x0010;
inline constexpr std::uint32_t Activate = 0x0080;
inline constexpr std::uint32_t Deactivate = 0x0100;
inline constexpr std::uint32_t Minimize = 0x0400;
inline constexpr std::uint32_t Maximize = 0x0800;
inline constexpr std::uint32_t Restore = 0x1000;
}  // namespace swp

// A window's position (QueryWindowPos; the argument of Adjust).
struct SWP {
    std::uint32_t fl;   // swp:: flags
    std::int32_t cy;
    std::int32_t cx;
    std::int32_t y;
    std::int32_t x;
    HWND hwndInsertBehind;
    HWND hwnd;
};

// QueryWindow relations.
namespace qw {
inline constexpr std::uint32_t Next = 0;       // next sibling (below in z-order)
inline constexpr std::uint32_t Prev = 1;
inline constexpr std::uint32_t Top = 2;        // topmost child
inline constexpr std::uint32_t Bottom = 3;
inline constexpr std::uint32_t Owner = 4;
inline constexpr std::uint32_t Parent = 5;
inline constexpr std::uint32_t FrameOwner = 6; // the owner, or for a frame control its frame
}  // namespace qw

// Window words (QueryWindowULong / SetWindowULong).
namespace qwl {
inline constexpr std::int32_t User = 0;        // one pointer-sized word for the program
inline constexpr std::int32_t Style = -2;      // the window's style bits
inline constexpr std::int32_t Id = -3;         // the window's id
}  // namespace qwl

// Parameters of SetWindowParams / QueryWindowParams.
namespace wpm {
inline constexpr std::uint32_t Text = 0x0001;
inline constexpr std::uint32_t CchText = 0x0002;   // query: the length
}  // namespace wpm
struct WNDPARAMS {
    std::uint32_t fsStatus;   // wpm:: flags
    std::uint32_t cchText;    // set: the length of pszText; query: the buffer size in, the length out
    char* pszText;
};

// What Create receives in mp2.
struct CREATESTRUCT {
    void* pPresParams;
    void* pCtlData;
    std::uint32_t id;
    HWND hwndInsertBehind;
    HWND hwndOwner;
    std::int32_t cy;
    std::int32_t cx;
    std::int32_t y;
    std::int32_t x;
    std::uint32_t flStyle;
    const char* pszText;
    const char* pszClass;
    HWND hwndParent;
};

// System values (QuerySysValue).
namespace sv {
inline constexpr std::int32_t CxScreen = 20;
inline constexpr std::int32_t CyScreen = 21;
inline constexpr std::int32_t CxBorder = 22;
inline constexpr std::int32_t CyBorder = 23;
inline constexpr std::int32_t CyTitleBar = 24;
inline constexpr std::int32_t CyMenu = 25;
inline constexpr std::int32_t CxDlgFrame = 26;
inline constexpr std::int32_t CyDlgFrame = 27;
inline constexpr std::int32_t CxSizeBorder = 28;
inline constexpr std::int32_t CySizeBorder = 29;
inline constexpr std::int32_t CxIcon = 30;
inline constexpr std::int32_t CyIcon = 31;
inline constexpr std::int32_t CxChar = 32;      // the cell, in pixels
inline constexpr std::int32_t CyChar = 33;
}  // namespace sv

// Font metrics (QueryFontMetrics).
struct FONTMETRICS {
    char szFacename[32];
    std::int32_t lMaxBaselineExt;    // character cell height: 16
    std::int32_t lAveCharWidth;      // 8
    std::int32_t lMaxCharInc;        // 8
    std::int32_t lInternalLeading;   // 0
    std::int32_t lExternalLeading;   // 0
    std::int32_t lMaxAscender;       // 12
    std::int32_t lMaxDescender;      // 4
    std::int32_t lEmHeight;          // 16
};

// Colours for painting. Positive values are the eight display colours; negative values are
// system colours that follow the look of the display.
namespace clr {
inline constexpr std::int32_t Black = 0;
inline constexpr std::int32_t Blue = 1;
inline constexpr std::int32_t Green = 2;
inline constexpr std::int32_t Cyan = 3;
inline constexpr std::int32_t Red = 4;
inline constexpr std::int32_t Magenta = 5;
inline constexpr std::int32_t Brown = 6;
inline constexpr std::int32_t White = 7;
inline constexpr std::int32_t WindowBackground = -1;   // system colour for window backgrounds
inline constexpr std::int32_t WindowText = -2;
inline constexpr std::int32_t DialogBackground = -3;
}  // namespace clr

// Alarms.
namespace wa {
inline constexpr std::uint32_t Warning = 0;
inline constexpr std::uint32_t Note = 1;
inline constexpr std::uint32_t Error = 2;
}  // namespace wa

// Stock bitmaps (GetSysBitmap).
namespace sbmp {
inline constexpr std::uint32_t SysMenu = 1;
inline constexpr std::uint32_t Minimize = 2;
inline constexpr std::uint32_t Maximize = 3;
inline constexpr std::uint32_t Restore = 4;
inline constexpr std::uint32_t CheckMark = 5;
inline constexpr std::uint32_t ChildSysMenu = 25;   // the system menu of a dialog or child frame
}  // namespace sbmp

// Hook types (SetHook).
namespace hk {
inline constexpr std::uint32_t Input = 1;   // every message taken from a queue, before it is handed out
}  // namespace hk
// Input hook: called on the queue's thread with the message just taken (posted messages,
// input and the quit message). Answer 1 to swallow the message, 0 to let it through.
using INPUTHOOKPROC = int (*)(HAB hab, QMSG* pqmsg, std::uint32_t fs);

// Help requests. The window system calls the help hook when the user asks for help (F1, the
// Help button of a message box, F1 on a highlighted menu item); the help manager installs it.
namespace hlpm {
inline constexpr std::uint32_t Window = 1;      // topic: id of the active frame or dialog; subtopic: id of the focus window
inline constexpr std::uint32_t Menu = 2;        // topic: id of the frame; subtopic: the menu item
inline constexpr std::uint32_t MessageBox = 3;  // topic: the message box's window number
}  // namespace hlpm
// Answer 1 when the request was handled.
using HELPHOOKPROC = int (*)(HAB hab, std::uint32_t mode, HWND hwnd, std::uint32_t topic, std::uint32_t subtopic);

// Menu items (mm:: messages; MENUITEM describes one item).
namespace mis {
inline constexpr std::uint16_t Text = 0x0001;
inline constexpr std::uint16_t Bitmap = 0x0002;
inline constexpr std::uint16_t Separator = 0x0004;
inline constexpr std::uint16_t Submenu = 0x0010;
inline constexpr std::uint16_t SysCommand = 0x0040;   // choosing it sends SysCommand, not Command
inline constexpr std::uint16_t Help = 0x0080;         // choosing it sends Help
}  // namespace mis
namespace mia {
inline constexpr std::uint16_t Checked = 0x2000;
inline constexpr std::uint16_t Disabled = 0x4000;
inline constexpr std::uint16_t Highlighted = 0x8000;
}  // namespace mia
struct MENUITEM {
    std::int16_t iPosition;   // InsertItem: where (mit::End = at the end)
    std::uint16_t afStyle;    // mis::
    std::uint16_t afAttribute;  // mia::
    std::uint16_t id;
    HWND hwndSubMenu;         // not used: submenus live inside their menu window
    HBITMAP hItem;            // the bitmap of an mis::Bitmap item
};

// Task-list entries.
struct SWCNTRL {
    HWND hwnd;
    char szSwtitle[64];
    std::uint32_t visible;
};

// ---------------------------------------------------------------------------------------------
// Anchor and queues

HAB Initialize(std::uint32_t options = 0);   // 0 when the window system cannot start
bool Terminate(HAB hab);
HAB QueryAnchorBlock(HWND hwnd);

// Creates the calling thread's message queue (one per thread); cmsg 0 = the default size.
HMQ CreateMsgQueue(HAB hab, std::int32_t cmsg = 0);
bool DestroyMsgQueue(HMQ hmq);
HMQ QueryQueue();   // the calling thread's queue, 0 when it has none

// Waits for the next message of the calling thread's queue, handling sent messages meanwhile.
// Answers false when the message is the quit message. hwndFilter / first / last: 0 = any.
bool GetMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter = 0, MSGID first = 0, MSGID last = 0);
// As GetMsg without waiting: answers true when a message was taken (remove) or is there.
bool PeekMsg(HAB hab, QMSG* pqmsg, HWND hwndFilter, MSGID first, MSGID last, bool remove);
MRESULT DispatchMsg(HAB hab, QMSG* pqmsg);

bool PostMsg(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);
bool PostQueueMsg(HMQ hmq, MSGID msg, MPARAM mp1, MPARAM mp2);   // to the queue, hwnd 0
MRESULT SendMsg(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);
// True while the calling thread is handling a message sent from another thread.
bool InSendMsg(HAB hab);

bool SetHook(HAB hab, HMQ hmq, std::uint32_t type, INPUTHOOKPROC hook);
bool ReleaseHook(HAB hab, HMQ hmq, std::uint32_t type, INPUTHOOKPROC hook);
void SetHelpHook(HAB hab, HELPHOOKPROC hook);   // nullptr removes it

// Timers: Timer messages to hwnd every `ms` milliseconds until StopTimer.
bool StartTimer(HAB hab, HWND hwnd, std::uint32_t id, std::uint32_t ms);
bool StopTimer(HAB hab, HWND hwnd, std::uint32_t id);

// ---------------------------------------------------------------------------------------------
// Classes and windows

bool RegisterClass(HAB hab, const char* className, WNDPROC proc, std::uint32_t classStyle,
                   std::uint32_t extraBytes);

// Creates a window owned by the calling thread (which must have a queue). x, y, cx, cy in
// pixels relative to the parent. The window procedure gets Create before this returns.
HWND CreateWindow(HWND parent, const char* className, const char* text, std::uint32_t style,
                  std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy, HWND owner,
                  HWND insertBehind, std::uint32_t id, void* ctlData, void* presParams);

// Creates a frame with its frame controls (fcf:: flags) and a client window of clientClass.
// Menu, icon and accelerator table come from resource `resId` of `module`. The client's
// procedure gets Create while the frame is still invisible; the frame is shown afterwards when
// `frameStyle` has ws::Visible. Answers the frame; *client receives the client window.
HWND CreateStdWindow(HWND parent, std::uint32_t frameStyle, std::uint32_t* frameFlags,
                     const char* clientClass, const char* title, std::uint32_t clientStyle,
                     HMODULE module, std::uint32_t resId, HWND* client);

bool DestroyWindow(HWND hwnd);   // also its children and the windows it owns
bool IsWindow(HAB hab, HWND hwnd);
bool ShowWindow(HWND hwnd, bool show);
bool IsWindowVisible(HWND hwnd);   // it and all its parents are shown
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowEnabled(HWND hwnd);
bool SetWindowPos(HWND hwnd, HWND insertBehind, std::int32_t x, std::int32_t y, std::int32_t cx,
                  std::int32_t cy, std::uint32_t fl);
bool QueryWindowPos(HWND hwnd, SWP* pswp);
bool QueryWindowRect(HWND hwnd, RECT* prcl);   // 0, 0, cx, cy
// Maps points from one window's coordinates to another's (HWND_DESKTOP = the screen).
bool MapWindowPoints(HWND from, HWND to, POINT* points, std::int32_t count);

// Text. SetWindowText from a thread that does not own the window hands the change to the
// owner and waits for it. QueryWindowText answers the length copied (at most size - 1).
bool SetWindowText(HWND hwnd, const char* text);
std::int32_t QueryWindowText(HWND hwnd, std::int32_t size, char* buffer);
std::int32_t QueryWindowTextLength(HWND hwnd);

HWND WindowFromID(HWND parent, std::uint32_t id);   // a direct child with this id
std::uint32_t QueryWindowId(HWND hwnd);
HWND QueryWindow(HWND hwnd, std::uint32_t cmd);   // qw::
bool SetParent(HWND hwnd, HWND parent, bool redraw);
bool SetOwner(HWND hwnd, HWND owner);
bool IsChild(HWND hwnd, HWND parent);   // hwnd is parent or below it
std::uintptr_t QueryWindowULong(HWND hwnd, std::int32_t index);   // qwl::
bool SetWindowULong(HWND hwnd, std::int32_t index, std::uintptr_t value);
// Changes the style bits under `mask` to `bits`.
bool SetWindowBits(HWND hwnd, std::int32_t index, std::uint32_t bits, std::uint32_t mask);
// The class name of a window into buffer; answers the length.
std::int32_t QueryClassName(HWND hwnd, std::int32_t size, char* buffer);

bool SetFocus(HWND desktop, HWND hwnd);
HWND QueryFocus(HWND desktop);
bool SetActiveWindow(HWND desktop, HWND frame);
HWND QueryActiveWindow(HWND desktop);

MRESULT DefWindowProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);

// ---------------------------------------------------------------------------------------------
// Painting

bool InvalidateRect(HWND hwnd, const RECT* prcl, bool includeChildren);   // nullptr = all
bool UpdateWindow(HWND hwnd);   // paint now if invalid
HPS BeginPaint(HWND hwnd, HPS hps, RECT* prclInvalid);
bool EndPaint(HPS hps);
HPS GetPS(HWND hwnd);
bool ReleasePS(HPS hps);
bool FillRect(HPS hps, const RECT* prcl, std::int32_t colour);
// Draws one line of text at (x, y) (bottom-left of the first character cell) in the window.
bool DrawString(HPS hps, std::int32_t x, std::int32_t y, const char* text, std::int32_t fg,
                std::int32_t bg);
bool QueryFontMetrics(HPS hps, std::int32_t size, FONTMETRICS* metrics);

std::int32_t QuerySysValue(HWND desktop, std::int32_t index);
HBITMAP GetSysBitmap(HWND desktop, std::uint32_t id);   // sbmp::

// ---------------------------------------------------------------------------------------------
// Resources

// Declares the program's own resources (module nullptr); see resources.h.
void RegisterResources(const ResourceModule& module);
// Loads a string of the table; answers its length (cut to size - 1 characters), 0 when
// missing (buffer then empty).
std::int32_t LoadString(HAB hab, HMODULE module, std::uint32_t id, std::int32_t size, char* buffer);
// Loads a menu as a child of `frame` (parent and owner) with id fid::Menu.
HWND LoadMenu(HWND frame, HMODULE module, std::uint32_t id);
HACCEL LoadAccelTable(HAB hab, HMODULE module, std::uint32_t id);
bool DestroyAccelTable(HACCEL haccel);
// Attaches an accelerator table to a frame (or, with frame 0, to the calling thread's queue).
bool SetAccelTable(HAB hab, HACCEL haccel, HWND frame);
HACCEL QueryAccelTable(HAB hab, HWND frame);
// Resource lookups for other services (help manager): nullptr when missing.
const HelpTableDef* FindHelpTable(HMODULE module, std::uint32_t id);
const HelpSubTableDef* FindHelpSubTable(HMODULE module, std::uint32_t id);

// Enables or disables a menu item by id, searching submenus. Answers true when found.
bool EnableMenuItem(HWND menu, std::uint16_t id, bool enable);
bool IsMenuItemEnabled(HWND menu, std::uint16_t id);

// ---------------------------------------------------------------------------------------------
// Dialogs

// Creates a dialog from template `dlgId` (positions and sizes in dialog units); sends it
// InitDlg with createParams. The dialog is visible if its template says so.
HWND LoadDlg(HWND parent, HWND owner, WNDPROC proc, HMODULE module, std::uint32_t dlgId,
             void* createParams);
// Runs a modal loop for the dialog until it is dismissed; its owner is disabled meanwhile.
// Answers the result given to DismissDlg (did::Error when the loop ended on the quit message,
// which is then posted again). The dialog stays, hidden; the caller destroys it.
std::uint32_t ProcessDlg(HWND dialog);
// LoadDlg + ProcessDlg + DestroyWindow; answers did::Error when the template cannot be loaded.
std::uint32_t DlgBox(HWND parent, HWND owner, WNDPROC proc, HMODULE module, std::uint32_t dlgId,
                     void* createParams);
bool DismissDlg(HWND dialog, std::uint32_t result);
MRESULT DefDlgProc(HWND hwnd, MSGID msg, MPARAM mp1, MPARAM mp2);
bool SetDlgItemText(HWND dialog, std::uint32_t id, const char* text);
std::int32_t QueryDlgItemText(HWND dialog, std::uint32_t id, std::int32_t size, char* buffer);
// Converts dialog units to pixels (toPixels) or back.
bool MapDlgPoints(HWND dialog, POINT* points, std::int32_t count, bool toPixels);

// Control helpers (the same as the control messages).
bool QueryButtonCheck(HWND button);
bool SetButtonCheck(HWND button, bool checked);
std::int32_t ListAppend(HWND list, const char* text);   // answers the index or -1

// ---------------------------------------------------------------------------------------------
// Message boxes

// Shows a modal message box and answers the id of the button pressed (mbid::), mbid::Error
// when it cannot be shown. windowId is the box's window number for help.
std::uint32_t MessageBox(HWND parent, HWND owner, const char* text, const char* title,
                         std::uint32_t windowId, std::uint32_t style);

// ---------------------------------------------------------------------------------------------
// Alarms, task list

bool Alarm(HWND desktop, std::uint32_t style);   // wa::; sounds the display's bell
std::uint32_t QueryAlarmCount();                 // alarms sounded so far
std::uint32_t QueryAlarm(std::uint32_t index);   // the style of alarm `index`, 0xFFFFFFFF when none

HSWITCH AddSwitchEntry(const SWCNTRL* entry);
bool RemoveSwitchEntry(HSWITCH entry);
bool QuerySwitchEntry(HSWITCH entry, SWCNTRL* out);
HSWITCH QuerySwitchHandle(HWND hwnd);
// Copies up to `max` entries into `out`; answers the number of entries.
std::uint32_t QuerySwitchList(SWCNTRL* out, std::uint32_t max);

// ---------------------------------------------------------------------------------------------
// Displays

// The display the window system draws on, chosen by Initialize: "terminal" when standard
// output is a terminal, "headless" with VYR_DISPLAY=headless (or no terminal).
const char* DisplayName();

// A text picture of the screen as it stands (one line per cell row, then a line per state
// item such as "active:" and "focus:"); used by scenarios and tests.
std::string Snapshot();

// Tears the window system down completely (windows, queues, display) so that a test can
// start again from nothing. Only for tests; no other thread may be in gx.
void ResetForTests();

}  // namespace gx
