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
#include "platform/window/iconfile.h"

namespace gx::detail {

enum class Kind { Desktop, User, Frame, Button, Static, ComboBox, Menu, Entry };

struct Class {
    std::string name;
    WindowProc proc = nullptr;
    std::uint32_t style = 0;
    Kind kind = Kind::User;
};

struct MenuEntry {
    std::uint16_t id = 0;
    std::string text;          // with "~" and the tab before the shortcut text
    std::uint16_t style = 0;   // itemstyle::
    std::uint16_t attr = 0;    // itemattr::
    Bitmap bitmap{};
    std::vector<MenuEntry> sub;
};

struct MenuState {
    std::vector<MenuEntry> items;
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
    std::uint32_t flags = 0;      // frameflag::
    bool dialog = false;
    bool msgbox = false;
    std::uint32_t windowNumber = 0;   // message boxes: the window number for help
    bool dismissed = false;
    std::uint32_t result = 0;
    Window lastFocus{};
    KeyTable accel{};
    std::vector<std::string> icon;   // rows of the frame's icon
    int track = 0;                   // 1 moving, 2 sizing by keyboard
    Placement trackSaved{};
    bool maximized = false;
    bool minimized = false;
    Placement restore{};
    Module module = nullptr;
    // Set while a smaller screen keeps the frame away from its own place (ownX, ownY).
    bool awayFromOwnPlace = false;
    std::int32_t ownX = 0, ownY = 0;
};

struct WindowRec {
    Window h{};
    Class* cls = nullptr;
    WindowProc proc = nullptr;
    Window parent{};
    Window owner{};
    std::uint32_t id = 0;
    std::uint32_t style = 0;
    std::string text;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    std::vector<Window> children;   // bottom first, top last (also creation order)
    struct QueueRec* queue = nullptr;
    bool destroying = false;
    bool invalid = false;         // user windows: a Paint is due
    // User windows paint into a surface of cells the size of the window.
    int scols = 0, srows = 0;
    std::vector<Cell> surface;
    bool checked = false;                 // check boxes
    bool pressed = false;                 // buttons: the pointer went down here
    std::vector<std::string> iconRows;    // static icons
    std::shared_ptr<const IconPicture> picture;   // SetWindowPicture
    std::unique_ptr<MenuState> menu;
    std::unique_ptr<ComboState> combo;
    std::unique_ptr<FrameState> frame;
};

// A message (or a call) handed to another thread's queue. It lives on the sender's stack until
// `done`; `wake` is the signal the sender waits on.
struct SentMsg {
    Window window;
    MessageId id = 0;
    Param param1 = 0, param2 = 0;
    std::function<Reply()> call;   // a call to run on the owner's thread instead of a message
    Reply result = 0;
    bool done = false;
    std::condition_variable* wake = nullptr;
};

struct Posted {
    Message q{};
    bool skipHook = false;
    bool keyInput = false;   // a key from the display: goes to the focus as it is when taken
};

struct QueueRec {
    Queue h{};
    std::thread::id tid;
    std::deque<Posted> posted;
    std::deque<SentMsg*> sent;     // sent from other threads, waiting to be handled
    std::condition_variable cv;
    bool waiting = false;          // blocked in NextMessage with nothing to do
    std::vector<InputHook> hooks;
    KeyTable accel{};
};

struct Timer {
    Window window;
    std::uint32_t id = 0;
    std::uint32_t ms = 0;
    std::chrono::steady_clock::time_point due;
};

struct SwitchEntry {
    TaskEntry h{};
    TaskInfo c{};
};

class Display;

struct State {
    std::mutex mu;
    std::unordered_map<Window, std::unique_ptr<WindowRec>> windows;
    std::uint32_t nextWindow = 0x100;
    std::map<std::string, std::unique_ptr<Class>> classes;
    // Queue records are shared: a thread waiting or handling a message keeps its queue's record
    // alive even when the queue is destroyed meanwhile (by that very message, say).
    std::unordered_map<Queue, std::shared_ptr<QueueRec>> queues;
    std::unordered_map<std::thread::id, std::shared_ptr<QueueRec>> byThread;
    std::uint32_t nextQueue = 1;
    std::uint32_t nextAnchor = 1;
    Window focus{};
    Window active{};
    Window capture{};      // a frame being moved or sized by keyboard: it gets the keys
    Window menuTrack{};    // the open menu: it gets the keys
    Window comboOpen{};    // the drop-down list whose list is open
    std::vector<Timer> timers;
    std::unordered_map<KeyTable, std::vector<KeyDef>> accels;
    std::uint32_t nextKeyTable = 1;
    std::vector<SwitchEntry> switches;
    std::uint32_t nextTask = 1;
    std::vector<std::uint32_t> alarms;
    HelpHook helpHook = nullptr;
    std::int32_t screenW = 640, screenH = 480;
    int cascade = 0;                  // shell positions handed out
    std::uint64_t generation = 0;     // screen changes
    std::condition_variable idle;     // a queue went idle or the screen changed
    std::unique_ptr<Display> display;
    std::string statusText;           // the terminal's status line (removable medium)
    char requestDrive = 0;            // SetMediumRequest: the drive a medium is asked for in
    std::string requestWhat;          //   and what is asked for ("" when nothing)
    std::int32_t suggestedW = 0, suggestedH = 0;   // SuggestScreenSize: the program's best screen
    // Set by a display that shows the windows at their pixel rectangles: the pointer hits what
    // shows under it pixel for pixel, and the font's metrics are that display's font's.
    bool pixelScreen = false;
    FontMetrics pixelFont{};
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

State& S();
const ResourceModule* ProgramModule();
const ResourceModule* ModuleOrProgram(Module m);

WindowRec* FindL(Window h);
WindowRec* DesktopL();
QueueRec* CurrentQueueL();
std::shared_ptr<QueueRec> CurrentQueueRefL();   // the same, kept alive while the caller holds it
void ChangedL();   // the screen must be drawn again
Window TopLevelL(Window h);   // the child of the desktop that holds h
Window WindowFromIDL(Window parent, std::uint32_t id);
bool VisibleL(const WindowRec* w);   // it and all its parents shown
bool EnabledL(const WindowRec* w);   // it and all its parents enabled
bool IsDescendantL(Window h, Window ancestor);
std::uint32_t NowMs();

// Calls a window procedure on the calling thread (lock released).
Reply CallProc(Window h, MessageId msg, Param param1, Param param2);
// Runs fn on the thread that owns h and waits for it (directly when that is this thread).
Reply RunOnOwner(Window h, std::function<Reply()> fn);
// Posts an input message to the window's queue, as the display does.
bool PostInputL(Window h, MessageId msg, Param param1, Param param2);
// The window that keys go to now: an open menu, a frame being moved, the focus, the active
// window; 0 when none or when it waits under a modal dialog.
Window KeyTargetL();

// Built-in window procedures.
Reply FrameProc(Window, MessageId, Param, Param);
Reply ButtonProc(Window, MessageId, Param, Param);
Reply StaticProc(Window, MessageId, Param, Param);
Reply ComboProc(Window, MessageId, Param, Param);
Reply MenuProc(Window, MessageId, Param, Param);
Reply EntryProc(Window, MessageId, Param, Param);
void RegisterBuiltinClassesL();

// Frames.
void ResizeSurfaceL(WindowRec* w);   // user windows: the cell surface follows the size
void LayoutFrameL(WindowRec* f);   // places the frame controls and the client
Reply FrameDefault(Window h, MessageId msg, Param param1, Param param2);
bool ActivateFrame(Window frame);   // make active, bring to top, restore focus
Window FirstTabStopL(WindowRec* dlg);
Window FocusTargetL(WindowRec* frame);
void SetFocusImpl(Window h);

// Menus.
void BuildMenuFromDefL(WindowRec* menu, const MenuDef& def);
std::vector<MenuEntry> DefaultSystemMenu();
MenuEntry* FindMenuItem(std::vector<MenuEntry>& items, std::uint16_t id, bool deep);
bool MenuItemDisabledL(Window frame, std::uint16_t id);
void CloseMenuL();
// Opens a menu by the path of item texts (mnemonic marks ignored) and chooses the last one;
// answers "" or a description of what failed (scenarios).
std::string ChooseMenuPath(Window frame, const std::vector<std::string>& path);

// Screen geometry of windows, menus and lists, shared by drawing and hit testing.
void ScreenOriginL(const WindowRec* w, int& x, int& y);   // the window's origin on the screen, pixels
CellRect ScreenCellsL(const WindowRec* w);        // the window's own cells
// Puts a top-level frame where PlaceOnScreen says on the current screen.
void FitToScreenL(WindowRec* w);
CellRect VisibleCellsL(const WindowRec* w);       // clipped to its parents
struct MenuBox {
    CellRect box;                          // with its border
    std::vector<MenuEntry>* items = nullptr;
    int level = 0;                         // 1 = the first pull-down
    int hot = -1;
};
std::vector<std::pair<int, int>> BarItemColsL(WindowRec* menu, const CellRect& r);
std::vector<MenuBox> MenuBoxesL(WindowRec* menu);
CellRect ComboListRectL(WindowRec* combo);

// Drop-down lists.
void CloseComboL();
std::string PickComboEntry(Window combo, const std::string& entry);

// Translates keys into accelerator commands for the frame that holds the message's window.
void TranslateAccel(Message* q);

// Control helpers.
inline Window NotifyTargetL(const WindowRec* w) { return w->owner ? w->owner : w->parent; }   // where a control reports
inline bool IsKeyDown(Param param1) { return !(Low16(param1) & keyflag::Release); }
inline std::uint16_t VirtualKeyOf(Param param1, Param param2) {
    return (Low16(param1) & keyflag::VirtualKey) ? High16(param2) : 0;
}

// Text helpers.
std::string StripMnemonic(std::string_view text);   // "~Options" -> "Options"; cuts at a tab
std::string ShortcutText(std::string_view text);     // the text after the tab
char MnemonicOf(std::string_view text);              // lower-case letter after "~", 0 none
std::vector<std::string> WrapText(std::string_view text, int width);

// Dialog units <-> pixels.
inline constexpr int kDuX = 2;   // pixels per horizontal dialog unit
inline constexpr int kDuY = 2;
// A drop-down list's field: the top of its rectangle, a text line with a border above and below
// (12 dialog units); the list opens below it.
inline constexpr int kComboFieldHeight = 12 * kDuY;

// How often the display was started in this process (once at most).
int DisplayStartsForTests();

// Help requests.
void RequestHelp(std::uint32_t mode, Window window, std::uint32_t topic, std::uint32_t subtopic);

// Internal messages (below the help range, not for programs).
namespace imsg {
inline constexpr MessageId PickEntry = 0x0D01;   // combo: choose entry param1 (index) as the user would
inline constexpr MessageId MenuHit = 0x0D02;     // menu: item param2 of pull-down level param1 was clicked
inline constexpr MessageId MenuChoose = 0x0D03;  // menu: choose the item at the path packed in param1 (8 bits a level), param2 levels
}

}  // namespace gx::detail
