// help: the help manager.
//
// A program gets online help in three steps:
//
//   help::InstanceInit init;
//   init.helpTable = 1000;                           // help-table resource of the program
//   init.title = "Brenvik Installation Help";
//   init.library = "C:\\VYR\\HELP\\BKINSTAL.HLP";
//   gx::Window instance = help::CreateInstance(anchor, &init);
//   if (!instance || init.result != 0) { ... run without help; DestroyInstance if created ... }
//   help::AssociateInstance(instance, mainFrame);
//
// and then sends requests to the instance, which is a (hidden) window of the window system:
//
//   gx::Send(instance, help::msg::ShowIndex, 0, 0);         // the index of the library's panels
//   gx::Send(instance, help::msg::ShowGeneralHelp, 0, 0);   // general help of the active window
//   gx::Send(instance, help::msg::ShowUsingHelp, 0, 0);     // how to use the help window
//   gx::Send(instance, help::msg::ShowKeysHelp, 0, 0);      // asks the application window with
//                                                           // msg::AskKeysHelp, shows its panel
//
// The help table (resources.h, HelpTableDef) gives, per window number (the id of a frame,
// dialog or message box), a sub-table of item help and an extended-help panel. Once an
// instance is associated with a frame, the help manager also answers the window system's help
// requests: F1 in a window (item help of the focus window through the sub-table, else the
// window's extended panel), F1 on a menu item (the frame's sub-table), and the Help button of a
// message box (the extended panel registered for the box's window number).
//
// Panels are shown in the help window: a frame titled with the init record's title (and,
// with showPanelNumbers, the panel number), the panel's own title as a heading and its text
// wrapped to the window, scrolled with Up, Down, PageUp, PageDown, Home and End, closed with Esc.
// Links of a panel (links.h) are shown in blue: Tab and Shift+Tab choose one (reversed), Enter
// or a click follows it, and Esc comes back.
// In the index, Up and Down choose an entry and Enter shows it.
//
// Errors: a request that fails answers its error:: code and sends msg::Error with the code in
// param1 to the application window (the client of the associated frame, else the frame itself).
// Messages of the help manager lie in the window system's range msg::HelpBase (0x0E00) up.
//
// The calls are made on the thread that created the instance (requests may come from any
// thread through Send); nothing here throws.
#pragma once
#include <cstdint>

#include "platform/window/gx.h"

namespace help {

// What a help instance is made from (CreateInstance). The defaults are the usual choice; a
// program sets the help table, the title and the library.
struct InstanceInit {
    const char* library = nullptr;          // VYR path of the help library file
    const char* title = nullptr;            // title of the help window (nullptr: "Help")
    std::uint32_t helpTable = 0;            // help-table resource id (in helpTableModule)
    gx::Module helpTableModule = nullptr;   // nullptr: the program's own resources
    bool showPanelNumbers = false;          // the panel number is shown in the window title
    // Accepted and ignored: the help window always has the help manager's own menu and keys,
    // and there is no tutorial.
    const char* tutorial = nullptr;         // nullptr: no tutorial
    std::uint32_t menuBar = 0;              // 0: the help manager's own menu bar
    std::uint32_t keyTable = 0;             // 0: the help manager's own keys
    gx::Module menuModule = nullptr;        // where menuBar and keyTable would come from
    std::uint32_t result = 0;               // out: 0, or an error:: code saying why it failed
};

// Result codes (InstanceInit::result, answers of requests, param1 of msg::Error).
namespace error {
inline constexpr std::uint32_t Ok = 0;
inline constexpr std::uint32_t NoMemory = 0x2007;           // the help manager has run out of memory
inline constexpr std::uint32_t InvalidInstance = 0x2011;    // not a help instance handle
inline constexpr std::uint32_t NoFrameWindow = 0x2012;      // association with a window that is not a frame
inline constexpr std::uint32_t InvalidInit = 0x2013;        // init record nullptr or without a library name
inline constexpr std::uint32_t HelpTableNotFound = 0x2014;  // no help table of that id in the module
inline constexpr std::uint32_t NotAssociated = 0x2015;      // the request needs an associated frame
inline constexpr std::uint32_t NoQueue = 0x2016;            // the calling thread has no message queue
inline constexpr std::uint32_t LibraryNotFound = 0x2021;    // the library file cannot be opened or read
inline constexpr std::uint32_t LibraryUnreadable = 0x2022;  // the file is not a valid help library
inline constexpr std::uint32_t PanelNotFound = 0x2023;      // the panel is not in the library
inline constexpr std::uint32_t WindowNotInTable = 0x2024;   // the window number has no help-table entry
inline constexpr std::uint32_t NoKeysHelp = 0x2025;         // the application named no keys-help panel
inline constexpr std::uint32_t DisplayFailed = 0x2026;      // the help window cannot be created
}  // namespace error

// Messages, in the window system's range for the help manager (gx::msg::HelpBase up).
namespace msg {
enum : gx::MessageId {
    // Requests, sent (or posted) to the help instance. Each answers 0 or an error:: code.
    ShowIndex = gx::msg::HelpBase + 0x01,        // the index of panels
    ShowGeneralHelp = gx::msg::HelpBase + 0x02,  // extended help of the active window
    ShowPanel = gx::msg::HelpBase + 0x03,        // param1: panel number (0: using help)
    ShowUsingHelp = gx::msg::HelpBase + 0x04,    // the built-in panel on using help
    ShowKeysHelp = gx::msg::HelpBase + 0x05,     // keys help (see AskKeysHelp)
    ShowWindowHelp = gx::msg::HelpBase + 0x06,   // param1: window number; its extended panel
    Hide = gx::msg::HelpBase + 0x07,             // closes the help window
    // Notifications, sent to the application window.
    Error = gx::msg::HelpBase + 0x20,            // param1: error:: code
    AskKeysHelp = gx::msg::HelpBase + 0x21,      // answer: the keys-help panel (0: none)
};
}  // namespace msg

// Panel numbers of the help manager's own panels (not in any library).
namespace panel {
inline constexpr std::uint32_t UsingHelp = 0xFFF0;
inline constexpr std::uint32_t Index = 0xFFF1;
}  // namespace panel

// Creates a help instance on the calling thread (which needs a message queue): reads the help
// table from the resources and the help library from the file. On failure answers a null window
// and puts the reason into init->result (LibraryNotFound, LibraryUnreadable,
// HelpTableNotFound, NoMemory, ...); on success result is 0.
gx::Window CreateInstance(gx::Anchor anchor, InstanceInit* init);

// Destroys the instance and its help window. Answers false for an unknown handle.
bool DestroyInstance(gx::Window instance);

// Associates the instance with a frame window (its window chain then gets help); a null frame
// ends the association. Answers false when the instance or the frame is not valid.
bool AssociateInstance(gx::Window instance, gx::Window frame);

// The instance associated with a window or the frame it belongs to (its parents and owners
// are followed); null when none.
gx::Window InstanceOf(gx::Window window);

// The help window of an instance while it is shown, else null (for tests and scenarios).
gx::Window HelpWindowOf(gx::Window instance);
// The panel the help window shows now (panel::Index, panel::UsingHelp or a library panel),
// 0 when none is shown.
std::uint32_t ShownPanel(gx::Window instance);

// The most bytes of panel text and layout one instance may hold (its library and the panel it
// shows). Past it the help manager answers error::NoMemory. The default is 16 MiB.
void SetMemoryLimit(std::uint64_t bytes);
std::uint64_t MemoryLimit();

}  // namespace help
