// Scenarios: files of user steps that the headless display plays against a running program.
// The format is described in platform/window/SCENARIOS.md.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace gx::detail {

enum class StepKind {
    Key,          // press one key
    Type,         // type a text
    Click,        // click a control
    DblClick,     // double-click a control
    Menu,         // choose a menu item by its path
    Pick,         // choose an entry of a drop-down list
    Insert,       // put a medium into a removable drive
    Eject,        // empty a removable drive
    WaitWindow,   // until a window is visible
    WaitGone,     // until no such window is visible
    WaitText,     // until a control shows a text
    WaitMsgBox,   // until a message box is open
    Expect,       // a control's text
    ExpectMsgBox, // the open message box's text
    ExpectCheck,  // a check box's state
    ExpectItem,   // a menu item's state
    Snapshot,     // write the screen as text
    Close,        // close a window as from the task list
    ChildScenario,// the scenario the next program started plays
};

// A control or window named in a step: by number (#ID or ID) or by its text.
struct Target {
    bool byId = false;
    std::uint32_t id = 0;
    std::string text;
};

struct Step {
    int line = 0;
    StepKind kind = StepKind::Key;
    std::string source;                 // the line as written, for messages
    std::uint16_t vkey = 0;             // Key
    char32_t ch = 0;
    std::uint16_t flags = 0;
    std::string text;                   // Type, Pick entry, expected text, file, medium; ChildScenario:
                                        // the file, relative to the scenario's directory
    Target target;                      // controls and windows
    std::vector<std::string> path;      // Menu
    char drive = 0;                     // Insert, Eject
    bool contains = false;              // Expect*, WaitText: a part of the text
    bool state = false;                 // ExpectCheck: checked; ExpectItem: enabled
    int timeoutMs = -1;                 // waits: -1 = the scenario's default
};

struct Scenario {
    std::string file;
    std::vector<Step> steps;
    int timeoutMs = 10000;      // the default time limit of waits and of becoming idle
    int endTimeoutMs = 10000;   // how long the program may run on after the last step
};

// Parses a scenario. On failure answers false and sets `error` to "FILE:LINE: what is wrong".
bool ParseScenario(std::string_view text, const std::string& fileName, Scenario& out, std::string& error);

// Reads a scenario file and, one by one, the scenarios its child-scenario steps name (and
// theirs), so that a fault in any of them is told before the program starts; the files of its
// child-scenario steps are made absolute paths, right in any directory. Snapshot steps
// write into `snapshotDir` (as SnapshotPath says), children's as their parent's: two
// scenarios of the tree that write the same file are a fault, so a child never overwrites its
// parent's screens, nor one run of a child scenario another's. Answers false with `error` set
// to "FILE:LINE: what is wrong" (or "FILE: ..." for a file that cannot be read).
bool LoadScenarioTree(const std::string& file, const std::string& snapshotDir, Scenario& out, std::string& error);

// The file a snapshot step writes: a relative FILE goes into `snapshotDir` when one is set.
std::string SnapshotPath(const std::string& file, const std::string& snapshotDir);

// Parses a key name such as "F3", "Alt+F7", "Ctrl+-", "Shift+Tab", "Enter", "a".
bool ParseKeyName(std::string_view name, std::uint16_t& vkey, char32_t& ch, std::uint16_t& flags);

}  // namespace gx::detail
