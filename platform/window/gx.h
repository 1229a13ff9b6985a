// gx: the window system.
//
// A small message-driven window system. Every thread that talks to windows gets an anchor
// (Initialize) and a message queue (CreateQueue). Windows have a class, a window procedure,
// a parent, an owner, an id, a style, a text and a rectangle in pixels with the origin at the
// bottom-left corner of the screen (children: of their parent). Each window belongs to the
// thread that created it.
//
//   Post   queues a message for the window's thread and returns at once.
//   Send   calls the window procedure directly when the caller owns the window; from any
//          other thread it hands the message to the owner and blocks until the owner has
//          handled it. A thread handles messages sent to it whenever it waits inside gx: in
//          NextMessage, in a modal loop (dialog, message box, menu), and while it is itself
//          waiting in a Send.
//
// Handles (Anchor, Queue, Window, Canvas, KeyTable, Bitmap, TaskEntry) are distinct types: a
// queue cannot be passed where a window is expected. A default-constructed handle is the null
// handle and tests false:  gx::Window w{};  if (!w) ...;  w == gx::Window{}.
//
// Messages carry two pointer-sized parameters (Param); a window procedure answers a Reply.
// Numbers, handles and pointers go in and out of parameters through the helpers below
// (NumberParam, MakeParam, HandleParam, PointerParam / Low16, High16, Low32, WindowFromParam,
// PointerFromParam). Message numbers from msg::User (0x1000) up are the program's own. Calls
// that fail answer a null handle, 0 or false (or a documented error value); they never crash on
// a stale or unknown handle. Nothing here throws.
//
// The screen is measured in pixels; the display maps it onto a grid of 8 x 16-pixel character
// cells (an 80 x 30 terminal is a 640 x 480 screen). The font metrics match that cell. Dialog
// units are a quarter of the average character width (2 px) horizontally and an eighth of the
// character height (2 px) vertically.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/window/handle.h"
#include "platform/window/resources.h"

namespace gx {

// ---------------------------------------------------------------------------------------------
// Handles and basic types

using Anchor = Handle<struct AnchorTag>;         // a thread's connection to the window system
using Queue = Handle<struct QueueTag>;           // a thread's message queue
using Window = Handle<struct WindowTag>;         // a window (the help manager's instances too)
using Canvas = Handle<struct CanvasTag>;         // a painting context of one window
using KeyTable = Handle<struct KeyTableTag>;     // a table of shortcut keys
using Bitmap = Handle<struct BitmapTag>;         // a stock bitmap
using TaskEntry = Handle<struct TaskEntryTag>;   // an entry of the task list
using Module = const ResourceModule*;            // resources; nullptr = the program's own

using MessageId = std::uint32_t;
using Param = std::uintptr_t;   // a message parameter
using Reply = std::uintptr_t;   // what a window procedure answers

// Window procedure (also dialog procedures).
using WindowProc = Reply (*)(Window window, MessageId msg, Param param1, Param param2);

// The desktop window: parent of every top-level window.
inline constexpr Window kDesktop{1};
// Where PlaceWindow puts a window in the z-order of its siblings (place::ZOrder).
inline constexpr Window kTop{2};
inline constexpr Window kBottom{3};

struct Point {
    std::int32_t x;
    std::int32_t y;
};

// A rectangle: left and bottom inclusive, right and top exclusive.
struct Rect {
    std::int32_t left;
    std::int32_t bottom;
    std::int32_t right;
    std::int32_t top;
};

// A message taken from a queue.
struct Message {
    Window window;
    MessageId id;
    Param param1;
    Param param2;
    std::uint32_t time;   // milliseconds since the window system started
    Point pointer;        // pointer position (screen) when the message was queued
};

// Parameter packing.
constexpr Param MakeParam(std::uint16_t low, std::uint16_t high) {
    return static_cast<Param>(low) | (static_cast<Param>(high) << 16);
}
constexpr Param NumberParam(std::uint32_t v) { return v; }
inline Param PointerParam(const void* p) { return reinterpret_cast<Param>(p); }
template <class Tag>
constexpr Param HandleParam(Handle<Tag> h) { return h.value; }
constexpr std::uint16_t Low16(Param p) { return static_cast<std::uint16_t>(p & 0xFFFF); }
constexpr std::uint16_t High16(Param p) { return static_cast<std::uint16_t>((p >> 16) & 0xFFFF); }
constexpr std::uint32_t Low32(Param p) { return static_cast<std::uint32_t>(p); }
template <class H>
constexpr H HandleFromParam(Param p) { return H{static_cast<std::uint32_t>(p)}; }
constexpr Window WindowFromParam(Param p) { return HandleFromParam<Window>(p); }
template <class T>
T* PointerFromParam(Param p) { return reinterpret_cast<T*>(p); }

// ---------------------------------------------------------------------------------------------
// The table of messages and keys: every message number and key code of the window system.
// (The help manager's messages are in platform/help/help.h, 0x0E00 up.)

namespace msg {
enum : MessageId {
    Null = 0x0000,
    // A window's life.
    Create = 0x0101,            // param1: control data, param2: CreateInfo*
    Destroy = 0x0102,
    Show = 0x0103,              // param1: 1 shown, 0 hidden
    Enable = 0x0104,            // param1: 1 enabled, 0 disabled
    Size = 0x0106,              // param1: old width, height  param2: new (Low16 / High16)
    AdjustPlacement = 0x0107,   // param1: Placement* about to be applied (may change it)
    Activate = 0x0108,          // param1: 1 active, 0 inactive; param2: the other window
    FocusChanged = 0x0109,      // param1: the other window; param2: 1 gaining, 0 losing
    ChangeText = 0x010A,        // param1: TextRequest*; answer 1 if done
    ReadText = 0x010B,          // param1: TextRequest*; answer 1 if done
    FrameChanged = 0x010C,      // param1: frameflag:: flags of the frame controls that changed
    Paint = 0x010D,
    Timer = 0x010E,             // param1: timer id
    Close = 0x010F,             // default: frame posts Quit, dialog cancels
    Quit = 0x0110,              // NextMessage answers false on it
    // Commands and notifications.
    Command = 0x0201,           // param1: Low16 command id; param2: Low16 source (source::), High16 1 = mouse
    SystemCommand = 0x0202,     // param1: Low16 syscmd:: command; param2 as Command
    Help = 0x0203,              // param1: Low16 id; param2 as Command
    Notify = 0x0204,            // param1: Low16 control id, High16 notify:: code; param2: the control
    InitDialog = 0x0205,        // param1: window to get the focus; param2: creation parameter.
                                // Answer 1 if the procedure set the focus itself
    MenuChosen = 0x0206,        // to the menu's owner when an item is chosen: param1 item id
    MenuClosed = 0x0207,        // a menu closed
    // Input.
    Char = 0x0301,              // param1: Low16 keyflag:: flags; param2: Low16 character, High16 key::
    ButtonDown = 0x0302,        // param1: Low16 x, High16 y (window coordinates)
    ButtonUp = 0x0303,
    DoubleClick = 0x0304,
    // 0x0D00 to 0x0DFF: the window system's own; 0x0E00 to 0x0EFF: the help manager's.
    HelpBase = 0x0E00,
    User = 0x1000,              // first program-defined message
};
}  // namespace msg

// Button messages (class classname::Button).
namespace buttonmsg {
enum : MessageId {
    Click = 0x0401,        // act as if clicked
    QueryCheck = 0x0402,   // answer 1 checked, 0 not
    SetCheck = 0x0403,     // param1: 1 or 0; answer the old state
    SetDefault = 0x0404,   // param1: 1 or 0
};
}  // namespace buttonmsg

// List messages (the list of a drop-down list, class classname::ComboBox).
namespace listmsg {
enum : MessageId {
    QueryItemCount = 0x0501,
    InsertItem = 0x0502,       // param1: index or listindex::End; param2: const char*; answer the index or listindex::Error
    DeleteItem = 0x0503,       // param1: index
    SelectItem = 0x0504,       // param1: index or listindex::None
    QuerySelection = 0x0505,   // answer the index or listindex::None
    QueryItemText = 0x0506,    // param1: Low16 index, High16 buffer size; param2: char*; answer the length
    DeleteAll = 0x0507,
};
}  // namespace listmsg
namespace listindex {
inline constexpr Reply None = static_cast<Reply>(-1);
inline constexpr Reply End = static_cast<Reply>(-2);
inline constexpr Reply Error = static_cast<Reply>(-9);
}  // namespace listindex

// Menu messages (class classname::Menu).
namespace menumsg {
enum : MessageId {
    InsertItem = 0x0601,       // param1: MenuItem*, param2: const char* text; answer the index
    DeleteItem = 0x0602,       // param1: Low16 id, High16 1 = search submenus
    QueryItem = 0x0603,        // param1: Low16 id, High16 1 = search submenus; param2: MenuItem*; answer 1 found
    SetItem = 0x0604,          // as QueryItem; the item takes style, attributes and bitmap from param2
    QueryItemCount = 0x0605,   // top-level items
    SetItemAttr = 0x0606,      // param1: Low16 id, High16 1 = search submenus; param2: Low16 mask, High16 values; answer 1 found
    QueryItemAttr = 0x0607,    // param1 as SetItemAttr; param2: Low16 mask; answer the attributes & mask
    SetItemText = 0x0608,      // param1: Low16 id; param2: const char*
    QueryItemText = 0x0609,    // param1: Low16 id, High16 buffer size; param2: char*; answer the length
    SetItemBitmap = 0x060A,    // param1: Low16 id; param2: HandleParam(Bitmap) for an itemstyle::Bitmap item
    ItemIdFromPosition = 0x060B,   // param1: index; answer the id or menuitem::NotFound
    Open = 0x060C,             // open the menu (pull down its first submenu, or itself)
};
}  // namespace menumsg
namespace menuitem {
inline constexpr std::uint16_t End = 0xFFFE;        // MenuItem::position: at the end
inline constexpr std::uint16_t NotFound = 0xFFFF;
}  // namespace menuitem

// Sources of Command / SystemCommand / Help (Low16 of param2); High16 of param2 is 1 for the mouse.
namespace source {
enum : std::uint16_t {
    Button = 0x11,   // a push button
    Menu = 0x12,     // a menu item
    Key = 0x13,      // a shortcut key
    Other = 0x1F,
};
}  // namespace source

// System commands (Low16 of param1 of SystemCommand; the ids of the system menu's items).
namespace syscmd {
enum : std::uint16_t {
    Size = 0xC001,             // size with the keyboard
    Move = 0xC002,             // move with the keyboard
    Minimize = 0xC003,
    Maximize = 0xC004,
    Restore = 0xC005,
    Close = 0xC006,
    OpenSystemMenu = 0xC007,
    OpenMenuBar = 0xC008,
    TaskList = 0xC009,
};
}  // namespace syscmd

// Flags of Char (Low16 of param1): which halves of param2 are valid, the state of the key and
// of the modifier keys.
namespace keyflag {
enum : std::uint16_t {
    Shift = 0x0001,
    Ctrl = 0x0002,
    Alt = 0x0004,
    Char = 0x0100,         // Low16 of param2 holds a character
    VirtualKey = 0x0200,   // High16 of param2 holds a virtual key (key::)
    Release = 0x0800,      // the key went up
};
}  // namespace keyflag
// Shortcut definitions share the modifier bits.
static_assert(keydef::Shift == keyflag::Shift && keydef::Ctrl == keyflag::Ctrl && keydef::Alt == keyflag::Alt);

// Virtual keys (High16 of param2 of Char).
namespace key {
enum : std::uint16_t {
    Backspace = 0x01,
    Tab = 0x02,
    Backtab = 0x03,      // Shift+Tab
    Enter = 0x04,
    PadEnter = 0x05,     // Enter on the numeric pad
    Esc = 0x06,
    Space = 0x07,
    Insert = 0x08,
    Delete = 0x09,
    Home = 0x0A,
    End = 0x0B,
    PageUp = 0x0C,
    PageDown = 0x0D,
    Left = 0x0E,
    Right = 0x0F,
    Up = 0x10,
    Down = 0x11,
    Shift = 0x12,
    Ctrl = 0x13,
    Alt = 0x14,
    F1 = 0x41,           // F1 .. F12 are consecutive
    F2 = 0x42,
    F3 = 0x43,
    F4 = 0x44,
    F5 = 0x45,
    F6 = 0x46,
    F7 = 0x47,
    F8 = 0x48,
    F9 = 0x49,
    F10 = 0x4A,
    F11 = 0x4B,
    F12 = 0x4C,
};
}  // namespace key

// ---------------------------------------------------------------------------------------------
// Styles and flags

// Window styles (all classes; the low 16 bits are the class's own, below).
namespace style {
inline constexpr std::uint32_t Visible = 0x01000000u;
inline constexpr std::uint32_t Disabled = 0x02000000u;
inline constexpr std::uint32_t Group = 0x00400000u;     // first control of a group
inline constexpr std::uint32_t TabStop = 0x00800000u;   // reached by Tab in a dialog
}  // namespace style

// Class styles (RegisterWindowClass).
namespace classstyle {
inline constexpr std::uint32_t SizeRedraw = 0x0010;   // redrawn in full when resized
}  // namespace classstyle

// Frame flags: the frame controls and services of a frame (CreateFrame, dialog templates).
namespace frameflag {
enum : std::uint32_t {
    Border = 0x0001,
    DialogBorder = 0x0002,
    SizeBorder = 0x0004,
    TitleBar = 0x0010,
    SystemMenu = 0x0020,
    MinButton = 0x0040,
    MaxButton = 0x0080,
    MinMax = MinButton | MaxButton,
    Menu = 0x0100,            // menu resource of the frame's id
    Icon = 0x0200,            // icon resource of the same id
    KeyTable = 0x0400,        // shortcut-key table of the same id
    ShellPosition = 0x1000,   // the shell chooses position and size
    TaskList = 0x2000,        // add a task-list entry
    Standard = TitleBar | SystemMenu | Menu | SizeBorder | MinMax | ShellPosition | TaskList |
               Icon | KeyTable,
};
}  // namespace frameflag

// Ids of the frame controls (ChildById on a frame).
namespace frameid {
inline constexpr std::uint32_t SystemMenu = 0xFF01;
inline constexpr std::uint32_t TitleBar = 0xFF02;
inline constexpr std::uint32_t MinMax = 0xFF03;
inline constexpr std::uint32_t Menu = 0xFF04;
inline constexpr std::uint32_t Client = 0xFF05;
}  // namespace frameid

// Control styles.
namespace buttonstyle {   // class classname::Button
inline constexpr std::uint32_t PushButton = 0x0000;
inline constexpr std::uint32_t CheckBox = 0x0001;
inline constexpr std::uint32_t AutoCheckBox = 0x0002;
inline constexpr std::uint32_t Default = 0x0010;          // the dialog's default push button
inline constexpr std::uint32_t NoPointerFocus = 0x0020;   // a click does not take the focus
}  // namespace buttonstyle
namespace staticstyle {   // class classname::Static
inline constexpr std::uint32_t Text = 0x0001;
inline constexpr std::uint32_t GroupBox = 0x0002;
inline constexpr std::uint32_t Icon = 0x0003;             // text "#n": icon resource n
}  // namespace staticstyle
namespace textstyle {     // text layout of static text (combine with staticstyle::Text)
inline constexpr std::uint32_t Left = 0x0000;
inline constexpr std::uint32_t Center = 0x0010;
inline constexpr std::uint32_t Right = 0x0020;
inline constexpr std::uint32_t Top = 0x0000;
inline constexpr std::uint32_t VCenter = 0x0040;
inline constexpr std::uint32_t Bottom = 0x0080;
inline constexpr std::uint32_t Mnemonic = 0x0100;         // "~" marks a mnemonic
inline constexpr std::uint32_t WordBreak = 0x0200;        // several lines, words wrapped
}  // namespace textstyle
namespace combostyle {    // class classname::ComboBox
inline constexpr std::uint32_t DropDownList = 0x0001;     // a drop-down list: choose only
}  // namespace combostyle
namespace menustyle {     // class classname::Menu
inline constexpr std::uint32_t MenuBar = 0x0001;          // a horizontal menu bar
inline constexpr std::uint32_t TitleButton = 0x0002;      // a title-bar button (system menu)
}  // namespace menustyle

// The built-in window classes (names for CreateWindow and dialog templates).
namespace classname {
inline constexpr const char* Frame = "gx.frame";
inline constexpr const char* ComboBox = "gx.combobox";
inline constexpr const char* Button = "gx.button";
inline constexpr const char* Menu = "gx.menu";
inline constexpr const char* Static = "gx.static";
inline constexpr const char* TitleBar = "gx.titlebar";
inline constexpr const char* Entry = "gx.entry";   // a one-line entry field (its text is the window text)
}  // namespace classname

// Control notifications (High16 of param1 of Notify).
namespace notify {
enum : std::uint16_t {
    Clicked = 0x11,         // a button was clicked
    DoubleClicked = 0x12,
    ListShown = 0x21,       // a drop-down list opened
    Selected = 0x22,        // an entry of a drop-down list was chosen
    Changed = 0x31,         // the text of an entry field changed
};
}  // namespace notify

// Message-box styles.
namespace msgbox {
inline constexpr std::uint32_t Ok = 0x0001;
inline constexpr std::uint32_t OkCancel = 0x0002;
inline constexpr std::uint32_t YesNo = 0x0003;
inline constexpr std::uint32_t YesNoCancel = 0x0004;
inline constexpr std::uint32_t Enter = 0x0005;          // a single Enter button
inline constexpr std::uint32_t ButtonMask = 0x000F;     // which of the above
inline constexpr std::uint32_t NoIcon = 0x0000;
inline constexpr std::uint32_t IconQuestion = 0x0100;
inline constexpr std::uint32_t IconWarning = 0x0200;
inline constexpr std::uint32_t IconInformation = 0x0300;
inline constexpr std::uint32_t IconError = 0x0400;
inline constexpr std::uint32_t IconMask = 0x0F00;       // which of the icons
inline constexpr std::uint32_t SecondDefault = 0x1000;  // the second button is the default
inline constexpr std::uint32_t Help = 0x2000;           // add a Help button
inline constexpr std::uint32_t Movable = 0x4000;        // a title bar and system menu: can be moved
}  // namespace msgbox
// Dialog ids.
namespace dialogid {
inline constexpr std::uint16_t Ok = 0x31;       // the command of the Enter key
inline constexpr std::uint16_t Cancel = 0x32;   // the command of the Esc key
inline constexpr std::uint32_t Error = 0xFFF0;  // what RunDialog answers when it cannot run
}  // namespace dialogid

// Message-box answers (the ids of its buttons). OK and Cancel are the dialog ids, so that
// Enter and Esc answer a box as they answer a dialog.
namespace answer {
inline constexpr std::uint32_t Ok = dialogid::Ok;
inline constexpr std::uint32_t Cancel = dialogid::Cancel;
inline constexpr std::uint32_t Yes = 0x33;
inline constexpr std::uint32_t No = 0x34;
inline constexpr std::uint32_t Help = 0x35;
inline constexpr std::uint32_t Enter = 0x36;
inline constexpr std::uint32_t Error = dialogid::Error;
}  // namespace answer

// PlaceWindow flags.
namespace place {
inline constexpr std::uint32_t Move = 0x0001;
inline constexpr std::uint32_t Size = 0x0002;
inline constexpr std::uint32_t ZOrder = 0x0004;
inline constexpr std::uint32_t Show = 0x0010;
inline constexpr std::uint32_t Hide = 0x0020;
inline constexpr std::uint32_t Activate = 0x0040;
inline constexpr std::uint32_t Deactivate = 0x0080;
inline constexpr std::uint32_t Minimize = 0x0100;
inline constexpr std::uint32_t Maximize = 0x0200;
inline constexpr std::uint32_t Restore = 0x0400;
}  // namespace place

// Where a window is (GetPlacement; the argument of AdjustPlacement).
struct Placement {
    Window window;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    Window behind;          // place::ZOrder: the sibling it goes behind, or kTop / kBottom
    std::uint32_t flags;    // place::
};

// RelatedWindow relations.
namespace relation {
inline constexpr std::uint32_t Next = 1;         // next sibling (below in z-order)
inline constexpr std::uint32_t Previous = 2;
inline constexpr std::uint32_t Top = 3;          // topmost child
inline constexpr std::uint32_t Bottom = 4;
inline constexpr std::uint32_t Owner = 5;
inline constexpr std::uint32_t Parent = 6;
inline constexpr std::uint32_t FrameOwner = 7;   // the owner, or for a frame control its frame
}  // namespace relation

// Window words (SetWord / SetBits).
namespace word {
inline constexpr std::int32_t Style = -1;        // the window's style bits
inline constexpr std::int32_t Id = -2;           // the window's id
}  // namespace word

// ChangeText / ReadText.
namespace textrequest {
inline constexpr std::uint32_t Text = 0x0001;
inline constexpr std::uint32_t Length = 0x0002;  // read: the length
}  // namespace textrequest
struct TextRequest {
    std::uint32_t what;     // textrequest:: flags
    std::uint32_t length;   // change: the length of text; read: the buffer size in, the length out
    char* text;
};

// What Create receives in param2.
struct CreateInfo {
    Window parent;
    Window owner;
    Window behind;
    const char* className;
    const char* text;
    std::uint32_t style;
    std::uint32_t id;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
    void* controlData;
    void* presParams;
};

// System values (SystemValue), in pixels.
namespace sysvalue {
enum : std::int32_t {
    ScreenWidth = 1,
    ScreenHeight,
    BorderWidth,
    BorderHeight,
    TitleBarHeight,
    MenuHeight,
    DialogFrameWidth,
    DialogFrameHeight,
    SizeBorderWidth,
    SizeBorderHeight,
    IconWidth,
    IconHeight,
    CharWidth,         // the cell
    CharHeight,
};
}  // namespace sysvalue

// Font metrics (GetFontMetrics), in pixels.
struct FontMetrics {
    char face[32];
    std::int32_t maxBaselineExtent;   // character cell height: 16
    std::int32_t averageCharWidth;    // 8
    std::int32_t maxCharIncrement;    // 8
    std::int32_t internalLeading;     // 0
    std::int32_t externalLeading;     // 0
    std::int32_t maxAscender;         // 12
    std::int32_t maxDescender;        // 4
    std::int32_t emHeight;            // 16
};

// Colours for painting. Positive values are the eight display colours; negative values are
// system colours that follow the look of the display.
namespace colour {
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
}  // namespace colour

// Alarms.
namespace alarm {
inline constexpr std::uint32_t Warning = 1;
inline constexpr std::uint32_t Note = 2;
inline constexpr std::uint32_t Error = 3;
}  // namespace alarm

// Stock bitmaps (StockBitmap).
namespace stockbitmap {
inline constexpr std::uint32_t SystemMenu = 0x41;
inline constexpr std::uint32_t Minimize = 0x42;
inline constexpr std::uint32_t Maximize = 0x43;
inline constexpr std::uint32_t Restore = 0x44;
inline constexpr std::uint32_t CheckMark = 0x45;
inline constexpr std::uint32_t ChildSystemMenu = 0x46;   // the system menu of a dialog or child frame
}  // namespace stockbitmap

// Hook types (AddHook).
namespace hook {
inline constexpr std::uint32_t Input = 1;   // every message taken from a queue, before it is handed out
}  // namespace hook
// Input hook: called on the queue's thread with the message just taken (posted messages,
// input and the quit message). Answer 1 to swallow the message, 0 to let it through.
using InputHook = int (*)(Anchor anchor, Message* message, std::uint32_t flags);

// Help requests. The window system calls the help hook when the user asks for help (F1, the
// Help button of a message box, F1 on a highlighted menu item); the help manager installs it.
namespace helpmode {
inline constexpr std::uint32_t Window = 1;      // topic: id of the active frame or dialog; subtopic: id of the focus window
inline constexpr std::uint32_t Menu = 2;        // topic: id of the frame; subtopic: the menu item
inline constexpr std::uint32_t MessageBox = 3;  // topic: the message box's window number
}  // namespace helpmode
// Answer 1 when the request was handled.
using HelpHook = int (*)(Anchor anchor, std::uint32_t mode, Window window, std::uint32_t topic,
                         std::uint32_t subtopic);

// Menu items (menumsg:: messages; MenuItem describes one item).
namespace itemstyle {
inline constexpr std::uint16_t Text = 0x0001;
inline constexpr std::uint16_t Bitmap = 0x0002;
inline constexpr std::uint16_t Separator = 0x0004;
inline constexpr std::uint16_t Submenu = 0x0008;
inline constexpr std::uint16_t SystemCommand = 0x0010;   // choosing it sends SystemCommand, not Command
inline constexpr std::uint16_t Help = 0x0020;            // choosing it sends Help
}  // namespace itemstyle
namespace itemattr {
inline constexpr std::uint16_t Checked = 0x0100;
inline constexpr std::uint16_t Disabled = 0x0200;
}  // namespace itemattr
struct MenuItem {
    std::uint16_t id;
    std::uint16_t position;     // menumsg::InsertItem: where (menuitem::End = at the end)
    std::uint16_t style;        // itemstyle::
    std::uint16_t attributes;   // itemattr::
    Bitmap bitmap;              // the bitmap of an itemstyle::Bitmap item
};

// Task-list entries.
struct TaskInfo {
    Window window;
    char title[64];
    std::uint32_t visible;
};

// ---------------------------------------------------------------------------------------------
// Anchor and queues

Anchor Initialize(std::uint32_t options = 0);   // null when the window system cannot start
bool Terminate(Anchor anchor);

// Creates the calling thread's message queue (one per thread); capacity 0 = the default size.
Queue CreateQueue(Anchor anchor, std::int32_t capacity = 0);
bool DestroyQueue(Queue queue);
Queue CurrentQueue();   // the calling thread's queue, null when it has none

// Waits for the next message of the calling thread's queue, handling sent messages meanwhile.
// Answers false when the message is the quit message. filter / first / last: null or 0 = any.
bool NextMessage(Anchor anchor, Message* message, Window filter = {}, MessageId first = 0,
                 MessageId last = 0);
// As NextMessage without waiting: answers true when a message was taken (remove) or is there.
bool PollMessage(Anchor anchor, Message* message, Window filter, MessageId first, MessageId last,
                 bool remove);
Reply Dispatch(Anchor anchor, Message* message);

bool Post(Window window, MessageId msg, Param param1, Param param2);
bool PostToQueue(Queue queue, MessageId msg, Param param1, Param param2);   // window null
Reply Send(Window window, MessageId msg, Param param1, Param param2);

bool AddHook(Anchor anchor, Queue queue, std::uint32_t type, InputHook hook);
bool RemoveHook(Anchor anchor, Queue queue, std::uint32_t type, InputHook hook);
void SetHelpHook(Anchor anchor, HelpHook hook);   // nullptr removes it

// Timers: Timer messages to the window every `ms` milliseconds until the window is destroyed;
// starting a timer id again gives it the new interval.
bool StartTimer(Anchor anchor, Window window, std::uint32_t id, std::uint32_t ms);

// ---------------------------------------------------------------------------------------------
// Classes and windows

bool RegisterWindowClass(Anchor anchor, const char* className, WindowProc proc,
                         std::uint32_t classStyle, std::uint32_t extraBytes);

// Creates a window owned by the calling thread (which must have a queue). x, y, width, height
// in pixels relative to the parent. The window procedure gets Create before this returns.
Window CreateWindow(Window parent, const char* className, const char* text, std::uint32_t style,
                    std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                    Window owner, Window behind, std::uint32_t id, void* controlData,
                    void* presParams);

// Creates a frame with its frame controls (frameflag:: flags) and a client window of
// clientClass. Menu, icon and shortcut keys come from resource `resId` of `module`. The
// client's procedure gets Create while the frame is still invisible; the frame is shown
// afterwards when `frameStyle` has style::Visible. Answers the frame; *client receives the
// client window.
Window CreateFrame(Window parent, std::uint32_t frameStyle, std::uint32_t* frameFlags,
                   const char* clientClass, const char* title, std::uint32_t clientStyle,
                   Module module, std::uint32_t resId, Window* client);

bool DestroyWindow(Window window);   // also its children and the windows it owns
bool IsWindow(Anchor anchor, Window window);
bool ShowWindow(Window window, bool show);
bool IsWindowVisible(Window window);   // it and all its parents are shown
bool EnableWindow(Window window, bool enable);
bool IsWindowEnabled(Window window);
bool PlaceWindow(Window window, Window behind, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, std::uint32_t flags);
bool GetPlacement(Window window, Placement* placement);
bool GetBounds(Window window, Rect* rect);   // 0, 0, width, height

// Text. SetText from a thread that does not own the window hands the change to the owner and
// waits for it. GetText answers the length copied (at most size - 1).
bool SetText(Window window, const char* text);
std::int32_t GetText(Window window, std::int32_t size, char* buffer);

Window ChildById(Window parent, std::uint32_t id);   // a direct child with this id
std::uint32_t GetId(Window window);
Window RelatedWindow(Window window, std::uint32_t relation);   // relation::
bool SetWord(Window window, std::int32_t index, std::uintptr_t value);
// Changes the style bits under `mask` to `bits`.
bool SetBits(Window window, std::int32_t index, std::uint32_t bits, std::uint32_t mask);
// The class name of a window into buffer; answers the length.
std::int32_t ClassNameOf(Window window, std::int32_t size, char* buffer);

bool SetFocus(Window window);
Window GetFocus();
bool SetActiveWindow(Window frame);
Window GetActiveWindow();

Reply DefaultWindowProc(Window window, MessageId msg, Param param1, Param param2);

// ---------------------------------------------------------------------------------------------
// Painting

bool Invalidate(Window window, const Rect* rect, bool includeChildren);   // nullptr = all
Canvas BeginPaint(Window window, Canvas canvas, Rect* invalid);
bool EndPaint(Canvas canvas);
Canvas GetCanvas(Window window);
bool ReleaseCanvas(Canvas canvas);
bool FillRect(Canvas canvas, const Rect* rect, std::int32_t colour);
// Draws one line of text at (x, y) (bottom-left of the first character cell) in the window.
bool DrawText(Canvas canvas, std::int32_t x, std::int32_t y, const char* text, std::int32_t fg,
              std::int32_t bg);
bool GetFontMetrics(Canvas canvas, std::int32_t size, FontMetrics* metrics);
// Gives the window the picture of an icon file (a VYR path). The pixel display draws it at the
// window's top left over what the window paints, in whole pixels, shrunk by the least whole
// factor that fits the window's height (a 32 x 32 icon in a row of 16 pixels: every second
// pixel); the terminal and headless displays keep the painted cells. nullptr or "" takes the
// picture away. Answers false, leaving no picture, when the file cannot be read or is no icon
// file (iconfile.h).
bool SetWindowPicture(Window window, const char* iconFile);

std::int32_t SystemValue(std::int32_t index);   // sysvalue::
Bitmap StockBitmap(std::uint32_t id);           // stockbitmap::

// ---------------------------------------------------------------------------------------------
// Resources

// Declares the program's own resources (module nullptr); see resources.h.
void RegisterResources(const ResourceModule& module);
// Loads a string of the table; answers its length (cut to size - 1 characters), 0 when
// missing (buffer then empty).
std::int32_t LoadString(Anchor anchor, Module module, std::uint32_t id, std::int32_t size,
                        char* buffer);
// Loads a menu as a child of `frame` (parent and owner) with id frameid::Menu.
Window LoadMenu(Window frame, Module module, std::uint32_t id);
KeyTable LoadKeyTable(Anchor anchor, Module module, std::uint32_t id);
// Attaches a shortcut-key table to a frame (or, with a null frame, to the calling thread's
// queue).
bool SetKeyTable(Anchor anchor, KeyTable table, Window frame);
// Resource lookups for other services (help manager): nullptr when missing.
const HelpTableDef* FindHelpTable(Module module, std::uint32_t id);
const HelpSubTableDef* FindHelpSubTable(Module module, std::uint32_t id);

// Enables or disables a menu item by id, searching submenus. Answers true when found.
bool EnableMenuItem(Window menu, std::uint16_t id, bool enable);
bool IsMenuItemEnabled(Window menu, std::uint16_t id);

// ---------------------------------------------------------------------------------------------
// Dialogs

// Creates a dialog from template `dialogId` (positions and sizes in dialog units); sends it
// InitDialog with createParams. The dialog is visible if its template says so.
Window LoadDialog(Window parent, Window owner, WindowProc proc, Module module,
                  std::uint32_t dialogId, void* createParams);
// Runs a modal loop for the dialog until it is dismissed; its owner is disabled meanwhile.
// Answers the result given to DismissDialog (dialogid::Error when the loop ended on the quit
// message, which is then posted again). The dialog stays, hidden; the caller destroys it.
std::uint32_t RunDialog(Window dialog);
// LoadDialog + RunDialog + DestroyWindow; answers dialogid::Error when the template cannot be
// loaded.
std::uint32_t ShowDialog(Window parent, Window owner, WindowProc proc, Module module,
                         std::uint32_t dialogId, void* createParams);
bool DismissDialog(Window dialog, std::uint32_t result);
Reply DefaultDialogProc(Window window, MessageId msg, Param param1, Param param2);
bool SetItemText(Window dialog, std::uint32_t id, const char* text);
std::int32_t GetItemText(Window dialog, std::uint32_t id, std::int32_t size, char* buffer);
// Converts dialog units to pixels (toPixels) or back.
bool MapDialogPoints(Window dialog, Point* points, std::int32_t count, bool toPixels);

// Control helpers (the same as the control messages).
bool IsChecked(Window button);
bool SetChecked(Window button, bool checked);
std::int32_t ListAppend(Window list, const char* text);   // answers the index or -1

// ---------------------------------------------------------------------------------------------
// Message boxes

// Shows a modal message box and answers the id of the button pressed (answer::), answer::Error
// when it cannot be shown. windowId is the box's window number for help.
std::uint32_t MessageBox(Window parent, Window owner, const char* text, const char* title,
                         std::uint32_t windowId, std::uint32_t style);

// ---------------------------------------------------------------------------------------------
// Alarms, task list

bool Alarm(std::uint32_t style);                 // alarm::; sounds the display's bell
std::uint32_t AlarmCount();                      // alarms sounded so far
std::uint32_t AlarmAt(std::uint32_t index);      // the style of alarm `index`, 0 when none

TaskEntry AddTask(const TaskInfo* entry);
// Copies up to `max` entries into `out`; answers the number of entries.
std::uint32_t TaskList(TaskInfo* out, std::uint32_t max);

// ---------------------------------------------------------------------------------------------
// Displays

// The display the window system draws on, chosen by Initialize: "terminal" when standard
// output is a terminal, "headless" with VYR_DISPLAY=headless or a scenario (VYR_SCENARIO).
// Without a terminal, a scenario or VYR_DISPLAY=headless the process ends with a message on
// standard error and exit code 2, since nobody could ever answer its windows.
const char* DisplayName();

// The smallest screen, in pixels, on which the program's windows are seen whole (0 x 0, the
// start: any). On a smaller terminal the status line tells the user the size to use.
void SuggestScreenSize(std::int32_t width, std::int32_t height);
void SuggestedScreenSize(std::int32_t& width, std::int32_t& height);

// Lends the display to a program this one starts and waits for (a text-mode program, or one
// with windows of its own): the terminal is given back as it was before the window system
// began, its keys are left to the other program, and nothing is drawn until TakeBackDisplay
// sets the screen up again and draws it whole. Answers false, and lends nothing, when the
// display has nothing another program could use (the headless display). Called on a thread
// of the program, never while another Lend is under way.
bool LendDisplay();
void TakeBackDisplay();

// Says which medium the program waits for in the removable drive `drive` ("diskette 2"), so
// that the terminal's status line shows it beside what is in the drive now; nullptr or ""
// when it waits no longer.
void SetMediumRequest(char drive, const char* what);

// A text picture of the screen as it stands (one line per cell row, then a line per state
// item such as "active:" and "focus:"); used by scenarios and tests.
std::string Snapshot();

// Tears the window system down completely (windows, queues, display) so that a test can
// start again from nothing. Only for tests; no other thread may be in gx.
void ResetForTests();

}  // namespace gx
