// The window system's internal state, shared by its source files.
//
// One mutex guards everything below. Window procedures are always called with it released;
// functions whose names end in L expect it held. Window records are found afresh by handle
// after every unlock, because a window may be destroyed whenever the lock is free.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/window/display/framebuffer.h"
#include "platform/window/gx.h"

namespace gx::detail {

enum class Kind { Desktop, User, Frame, Button, Static, ComboBox, Menu };

struct Class {
    std::string name;
    WNDPROC proc = nullptr;
    std::uint32_t style = 0;
    Kind kind = Kind::User;
};

struct MenuItem {
    std::uint16_t id = 0;
    std::string text;          // with "~" and the tab before the shortcut text
    std::uint16_t style = 0;   // mis::
    std::uint16_t attr = 0;    // mia::
    HBITMAP bitmap = 0;
    std::vector<MenuItem> sub;
};

struct MenuState {
    std::vector<MenuItem> items;
    // While the menu is open: the highlighted index on each level shown. For a menu bar,
    // path[0] is the highlighted bar item and a pull-down shows when path.size() >= 2.
    std::vector<int> path;
    bool open = false;
};

struct ComboState {
    std::vector<std::string> items;
    int sel = -1;     // chosen entry, -1 none
    bool open = false;
    int hot = 0;      // highlighted entry while open
    int top = 0;      // first entry shown while open
};

struct FrameState {
    std::uint32_t flags = 0;      // fcf::
    bool dialog = false;
    bool msgbox = false;
    std::uint32_t windowNumber = 0;   // message boxes: the window number for help
    bool dismissed = false;
    std::uint32_t result = 0;
    HWND lastFocus = 0;
    HACCEL accel = 0;
    std::vector<std::string> icon;   // rows of the frame's icon
    int track = 0;                   // 1 moving, 2 sizing by keyboard
    SWP trackSaved{};
    bool maximized = false;
    bool minimized = false;
    SWP restore{};
    HMODULE module = nullptr;
};

struct Window {
    HWND h = 0;
    Class* cls = nullptr;
    WNDPROC proc = nullptr;
    HWND parent = 0;
    HWND owner = 0;
    std::uint32_t id = 0;
    std::uint32_t style = 0;
    std::string text;
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
    std::vector<HWND> children;   // bottom first, top last (also creation order)
    struct Queue* queue = nullptr;
    std::uintptr_t user = 0;
    bool destroying = false;
    bool invalid = false;         // user windows: a Paint is due
    // User windows paint into a surface of cells the size of the window.
    int scols = 0, srows = 0;
    std::vector<Cell> surface;
    bool checked = false;                 // check boxes
    bool pressed = false;                 // buttons: the pointer went down here
    std::vector<std::string> iconRows;    // static icons
    std::unique_ptr<MenuState> menu;
    std::unique_ptr<ComboState> combo;
    std::unique_ptr<FrameState> frame;
};

struct SentMsg {
    HWND hwnd = 0;
    MSGID msg = 0;
    MPARAM mp1 = 0, mp2 = 0;
    std::function<MRESULT()> call;   // a call to run on the owner's thread instead of a message
    MRESULT result = 0;
    bool done = false;
    std::condition_variable* wake = nullptr;
};

struct Posted {
    QMSG q{};
    bool skipHook = false;
    bool keyInput = false;   // a key from the display: goes to the focus as it is when taken
};

struct Queue {
    HMQ h = 0;
    std::thread::id tid;
    std::deque<Posted> posted;
    std::deque<SentMsg*> sent;     // sent from other threads, waiting to be handled
    std::condition_variable cv;
    bool waiting = false;          // blocked in GetMsg with nothing to do
    int inSend = 0;                // handling a message sent from another thread
    std::vector<INPUTHOOKPROC> hooks;
    HACCEL accel = 0;
};

struct Timer {
    HWND hwnd = 0;
    std::uint32_t id = 0;
    std::uint32_t ms = 0;
    std::chrono::steady_clock::time_point due;
};

struct SwitchEntry {
    HSWITCH h = 0;
    SWCNTRL c{};
};

class Display;

struct State {
    std::mutex mu;
    std::unordered_map<HWND, std::unique_ptr<Window>> windows;
    HWND nextHwnd = 0x100;
    std::map<std::string, std::unique_ptr<Class>> classes;
    std::unordered_map<HMQ, std::unique_ptr<Queue>> queues;
    std::unordered_map<std::thread::id, Queue*> byThread;
    HMQ nextHmq = 1;
    HAB nextHab = 1;
    HWND focus = 0;
    HWND active = 0;
    HWND capture = 0;      // a frame being moved or sized by keyboard: it gets the keys
    HWND menuTrack = 0;    // the open menu: it gets the keys
    HWND comboOpen = 0;    // the drop-down list whose list is open
    std::vector<Timer> timers;
    std::unordered_map<HACCEL, std::vector<AccelDef>> accels;
    HACCEL nextAccel = 1;
    std::vector<SwitchEntry> switches;
    HSWITCH nextSwitch = 1;
    std::vector<std::uint32_t> alarms;
    HELPHOOKPROC helpHook = nullptr;
    std::int32_t screenW = 640, screenH = 480;
    int cascade = 0;                  // shell positions handed out
    std::uint64_t generation = 0;     // screen changes
    std::condition_variable idle;     // a queue went idle or the screen changed
    std::unique_ptr<Display> display;
    std::string statusText;           // the terminal's status line (removable medium)
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

State& S();
const ResourceModule* ProgramModule();
const ResourceModule* ModuleOrProgram(HMODULE m);

Window* FindL(HWND h);
Window* DesktopL();
Queue* CurrentQueueL();
void ChangedL();   // the screen must be drawn again
HWND TopLevelL(HWND h);   // the child of the desktop that holds h
HWND WindowFromIDL(HWND parent, std::uint32_t id);
bool VisibleL(const Window* w);   // it and all its parents shown
bool EnabledL(const Window* w);   // it and all its parents enabled
bool IsDescendantL(HWND h, HWND ancestor);
std::uint32_t NowMs();

// Calls a window procedure on the calling thread (lock released).
MRESULT CallProc(HWND h, MSGID msg, MPARAM mp1, MPARAM mp2);
// Runs fn on the thread that owns h and waits for it (directly when that is this thread).
MRESULT RunOnOwner(HWND h, std::function<MRESULT()> fn);
// Posts an input message to the window's queue, as the display does.
bool PostInputL(HWND h, MSGID msg, MPARAM mp1, MPARAM mp2);
// The window that keys go to now: an open menu, a frame being moved, the focus, the active
// window; 0 when none or when it waits under a modal dialog.
HWND KeyTargetL();

// Built-in window procedures.
MRESULT FrameProc(HWND, MSGID, MPARAM, MPARAM);
MRESULT ButtonProc(HWND, MSGID, MPARAM, MPARAM);
MRESULT StaticProc(HWND, MSGID, MPARAM, MPARAM);
MRESULT ComboProc(HWND, MSGID, MPARAM, MPARAM);
MRESULT MenuProc(HWND, MSGID, MPARAM, MPARAM);
void RegisterBuiltinClassesL();

// Frames.
void ResizeSurfaceL(Window* w);   // user windows: the cell surface follows the size
void LayoutFrameL(Window* f);   // places the frame controls and the client
MRESULT FrameDefault(HWND h, MSGID msg, MPARAM mp1, MPARAM mp2);
bool ActivateFrame(HWND frame);   // make active, bring to top, restore focus
HWND FirstTabStopL(Window* dlg);
HWND FocusTargetL(Window* frame);
void SetFocusImpl(HWND h);

// Menus.
void BuildMenuFromDefL(Window* menu, const MenuDef& def);
std::vector<MenuItem> DefaultSystemMenu();
MenuItem* FindMenuItem(std::vector<MenuItem>& items, std::uint16_t id, bool deep);
bool MenuItemDisabledL(HWND frame, std::uint16_t id);
void CloseMenuL();
// Opens a menu by the path of item texts (mnemonic marks ignored) and chooses the last one;
// answers "" or a description of what failed (scenarios).
std::string ChooseMenuPath(HWND frame, const std::vector<std::string>& path);

// Screen geometry of windows, menus and lists, shared by drawing and hit testing.
CellRect ScreenCellsL(const Window* w);        // the window's own cells
CellRect VisibleCellsL(const Window* w);       // clipped to its parents
struct MenuBox {
    CellRect box;                          // with its border
    std::vector<MenuItem>* items = nullptr;
    int level = 0;                         // 1 = the first pull-down
    int hot = -1;
};
std::vector<std::pair<int, int>> BarItemColsL(Window* menu, const CellRect& r);
std::vector<MenuBox> MenuBoxesL(Window* menu);
CellRect ComboListRectL(Window* combo);

// Drop-down lists.
void CloseComboL();
std::string PickComboEntry(HWND combo, const std::string& entry);

// Translates keys into accelerator commands for the frame that holds the message's window.
void TranslateAccel(QMSG* q);

// Text helpers.
std::string StripMnemonic(std::string_view text);   // "~Options" -> "Options"; cuts at a tab
std::string ShortcutText(std::string_view text);     // the text after the tab
char MnemonicOf(std::string_view text);              // lower-case letter after "~", 0 none
std::vector<std::string> WrapText(std::string_view text, int width);

// Dialog units <-> pixels.
inline constexpr int kDuX = 2;   // pixels per horizontal dialog unit
inline constexpr int kDuY = 2;

// Help requests.
void RequestHelp(std::uint32_t mode, HWND hwnd, std::uint32_t topic, std::uint32_t subtopic);

// Internal messages (below the help range, not for programs).
namespace imsg {
inline constexpr MSGID PickEntry = 0x0D01;   // combo: choose entry mp1 (index) as the user would
inline constexpr MSGID MenuHit = 0x0D02;     // menu: item mp2 of pull-down level mp1 was clicked
inline constexpr MSGID MenuChoose = 0x0D03;  // menu: choose the item at the path packed in mp1 (8 bits a level), mp2 levels
}

}  // namespace gx::detail
