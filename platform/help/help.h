// help: the help manager.
//
// A program gets online help in three steps:
//
//   help::HELPINIT init{};
//   init.cb = sizeof init;
//   init.idHelpTable = 1000;                          // help-table resource of the program
//   init.pszHelpWindowTitle = "Brenvik Installation Help";
//   init.pszHelpLibraryName = "C:\\VYR\\HELP\\BKINSTAL.HLP";
//   gx::HWND hi = help::CreateHelpInstance(hab, &init);
//   if (!hi || init.ulReturnCode != 0) { ... run without help; DestroyHelpInstance(hi) if hi ... }
//   help::AssociateHelpInstance(hi, mainFrame);
//
// and then sends requests to the instance, which is a (hidden) window of the window system:
//
//   gx::SendMsg(hi, help::hm::HelpIndex, 0, 0);      // the index of the library's panels
//   gx::SendMsg(hi, help::hm::ExtHelp, 0, 0);        // general help of the active window
//   gx::SendMsg(hi, help::hm::UsingHelp, 0, 0);      // how to use the help window
//   gx::SendMsg(hi, help::hm::KeysHelp, 0, 0);       // asks the application window with
//                                                    // hm::QueryKeysHelp, shows the panel it names
//
// The help table (resources.h, HelpTableDef) gives, per window number (the id of a frame,
// dialog or message box), a sub-table of item help and an extended-help panel. Once an
// instance is associated with a frame, the help manager also answers the window system's help
// requests: F1 in a window (item help of the focus window through the sub-table, else the
// window's extended panel), F1 on a menu item (the frame's sub-table), and the Help button of a
// message box (the extended panel registered for the box's window number).
//
// Panels are shown in the help window: a frame titled with pszHelpWindowTitle (and, with
// fShowPanelId, the panel number), the panel's own title as a heading and its text wrapped to
// the window, scrolled with Up, Down, PageUp, PageDown, Home and End, closed with Esc.
// In the index, Up and Down choose an entry and Enter shows it.
//
// Errors: a request that fails answers its hmerr:: code and sends hm::Error with the code in mp1
// to the application window (the client of the associated frame, else the frame itself).
// Messages of the help manager lie in the window system's range msg::HelpBase (0x0E00) up.
//
// The calls are made on the thread that created the instance (requests may come from any
// thread through SendMsg); nothing here throws.
#pragma once
#include <cstdint>

#include "platform/window/gx.h"

namespace help {

// Initialization record of a help instance. The tutorial and the action-bar and accelerator
// fields are ignored: the help window always has the help manager's own keys.
struct HELPINIT {
    std::uint32_t cb;                       // sizeof(HELPINIT)
    std::uint32_t ulReturnCode;             // out: 0, or an hmerr:: code saying why it failed
    const char* pszTutorialName;            // nullptr: no tutorial
    std::uint32_t idHelpTable;              // help-table resource id (in hmodHelpTableModule)
    gx::HMODULE hmodHelpTableModule;        // nullptr: the program's own resources
    gx::HMODULE hmodAccelActionBarModule;   // nullptr: the help manager's own
    std::uint32_t idAccelTable;             // 0: the help manager's own keys
    std::uint32_t idActionBar;              // 0: the help manager's own action bar
    const char* pszHelpWindowTitle;         // title of the help window (nullptr: "Help")
    std::uint32_t fShowPanelId;             // 1: the panel number is shown in the window title
    const char* pszHelpLibraryName;         // VYR path of the help library file
};

// Result codes (HELPINIT::ulReturnCode, answers of requests, mp1 of hm::Error).
namespace hmerr {
inline constexpr std::uint32_t Ok = 0;
inline constexpr std::uint32_t InvalidInstance = 0x1001;   // not a help instance handle
inline constexpr std::uint32_t NoFrameWindow = 0x1002;     // association with a window that is not a frame
inline constexpr std::uint32_t InvalidInit = 0x1003;       // init record nullptr, cb too small, no library name
inline constexpr std::uint32_t HelpTableNotFound = 0x1004; // no help table of that id in the module
inline constexpr std::uint32_t NotAssociated = 0x1005;     // the request needs an associated frame
inline constexpr std::uint32_t NoQueue = 0x1006;           // the calling thread has no message queue
inline constexpr std::uint32_t LibraryNotFound = 0x2001;   // the library file cannot be opened or read
inline constexpr std::uint32_t LibraryUnreadable = 0x2002; // the file is not a valid help library
inline constexpr std::uint32_t PanelNotFound = 0x2003;     // the panel is not in the library
inline constexpr std::uint32_t WindowNotInTable = 0x2004;  // the window number has no help-table entry
inline constexpr std::uint32_t NoKeysHelp = 0x2005;        // the application named no keys-help panel
inline constexpr std::uint32_t DisplayFailed = 0x2006;     // the help window cannot be created
inline constexpr std::uint32_t NoMemory = 0x2007;          // the help manager has run out of memory
}  // namespace hmerr

// Messages.
namespace hm {
// Requests, sent (or posted) to the help instance. Each answers 0 or an hmerr:: code.
inline constexpr gx::MSGID HelpIndex = gx::msg::HelpBase + 0x01;    // the index of panels
inline constexpr gx::MSGID ExtHelp = gx::msg::HelpBase + 0x02;      // extended help of the active window
inline constexpr gx::MSGID DisplayHelp = gx::msg::HelpBase + 0x03;  // mp1: panel number (0: using help)
inline constexpr gx::MSGID UsingHelp = gx::msg::HelpBase + 0x04;    // the built-in panel on using help
inline constexpr gx::MSGID KeysHelp = gx::msg::HelpBase + 0x05;     // keys help (see QueryKeysHelp)
inline constexpr gx::MSGID WindowHelp = gx::msg::HelpBase + 0x06;   // mp1: window number; its extended panel
inline constexpr gx::MSGID HideHelp = gx::msg::HelpBase + 0x07;     // closes the help window
// Notifications, sent to the application window.
inline constexpr gx::MSGID Error = gx::msg::HelpBase + 0x20;          // mp1: hmerr:: code
inline constexpr gx::MSGID QueryKeysHelp = gx::msg::HelpBase + 0x21;  // answer: the keys-help panel (0: none)
}  // namespace hm

// Panel numbers of the help manager's own panels (not in any library).
namespace panel {
inline constexpr std::uint32_t UsingHelp = 0xFFF0;
inline constexpr std::uint32_t Index = 0xFFF1;
}  // namespace panel

// Creates a help instance on the calling thread (which needs a message queue): reads the help
// table from the resources and the help library from the file. On failure answers 0 and puts
// the reason into init->ulReturnCode (LibraryNotFound, LibraryUnreadable, HelpTableNotFound,
// NoMemory, ...); on success ulReturnCode is 0.
gx::HWND CreateHelpInstance(gx::HAB hab, HELPINIT* init);

// Destroys the instance and its help window. Answers false for an unknown handle.
bool DestroyHelpInstance(gx::HWND instance);

// Associates the instance with a frame window (its window chain then gets help); frame 0
// ends the association. Answers false when the instance or the frame is not valid.
bool AssociateHelpInstance(gx::HWND instance, gx::HWND frame);

// The instance associated with a window or the frame it belongs to (its parents and owners
// are followed); 0 when none.
gx::HWND QueryHelpInstance(gx::HWND window);

// The help window of an instance while it is shown, else 0 (for tests and scenarios).
gx::HWND QueryHelpWindow(gx::HWND instance);
// The panel the help window shows now (panel::Index, panel::UsingHelp or a library panel),
// 0 when none is shown.
std::uint32_t QueryShownPanel(gx::HWND instance);

// The most bytes of panel text and layout one instance may hold (its library and the panel it
// shows). Past it the help manager answers hmerr::NoMemory. The default is 16 MiB.
void SetMemoryLimit(std::uint64_t bytes);
std::uint64_t QueryMemoryLimit();

}  // namespace help
