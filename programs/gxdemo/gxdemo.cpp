// gxdemo: a small program of the window system — a frame with a menu, a settings dialog and a
// worker thread that reports back to the window thread.
//
//   File > Settings...      a dialog with a drop-down list, a check box, OK and Cancel
//   File > Start worker     the worker counts five steps into the status line (text set from
//                           its own thread), then asks a question through a sent message; the
//                           window thread shows a message box and the worker waits for the
//                           answer; at the end it posts a "done" message
//   File > Exit (F3)        a quit request; an input hook asks for confirmation
//   Help > About...         a message box
//
// Run it in a terminal, or headless with VYR_DISPLAY=headless VYR_SCENARIO=FILE.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/kernel/threads.h"
#include "platform/window/gx.h"

namespace {

using namespace gx;

// Resources.
enum : std::uint16_t {
    // Runs a frame window on the main thread and a worker on a second one, which work together
    // through messages, an event semaphore and the shared state in g. ClientProc builds the
    // controls, handles the menu commands and posts the semaphore to start a run. Worker then
    // writes its progress into the status text, may send a question that blocks it until
    // ClientProc has the answer, and posts a closing message. The semaphore has to exist before
    // the thread starts, and the options have to be stored before the semaphore is posted.
    kMenuFile = 100,
    kCmdSettings = 110,
    kCmdStart = 120,
    kCmdExit = 130,
    kMenuHelp = 200,
    kCmdAbout = 210,
    kStatic = 10,
    kCheckFast = 11,
    kCheckAsk = 12,
    kStatus = 20,
    kResult = 21,
    kDlgSettings = 50,
    kList = 51,
    kVerbose = 52,
    kOk = 53,
    kCancel = 54,
};
constexpr MessageId kWorkerDone = msg::User + 2;   // posted by the worker
constexpr MessageId kWorkerAsk = msg::User + 3;    // sent by the worker: param1 the question text

// The strings are fetched by number through LoadString. Number 3 is used as a printf format with
// one int argument, so it has to keep exactly one %d.
const StringDef kStrings[] = {
    {1, "Gx Demo"},
    {2, "Tick the options, then choose File > Start worker:"},
    {3, "Worker finished %d steps. Run it again?"},
    {4, "Do you really want to exit?"},
    {5, "A small program of the window system: a frame, a dialog and a worker thread."},
    {6, "Idle."},
};

// The first number is the depth: entries at 1 belong to the heading at 0 above them. "Start
// worker" begins disabled because both check boxes begin empty; UpdateMenu enables it.
const MenuItemDef kMenu1[] = {
    {0, kMenuFile, "~File"},
    {1, kCmdSettings, "~Settings..."},
    {1, kCmdStart, "S~tart worker", 0, itemattr::Disabled},
    {1, 0, nullptr, itemstyle::Separator},
    {1, kCmdExit, "E~xit\tF3"},
    {0, kMenuHelp, "~Help"},
    {1, kCmdAbout, "~About..."},
};
const MenuDef kMenus[] = {{1, kMenu1}};

// F3 carries the same command id as the Exit entry, so one case in ClientProc serves both.
const KeyDef kAccel1[] = {{keydef::VirtualKey, key::F3, kCmdExit}};
const KeyTableDef kAccels[] = {{1, kAccel1}};

// The four numbers are x, y, width and height, with y counted from the bottom. The drop-down list
// reaches from 40 to 78, so its top is level with the top of the label beside it (70 + 8).
const DialogItemDef kSettingsItems[] = {
    {classname::Static, "Drive for the run:", style::Visible | staticstyle::Text, 10, 70, 90, 8, 0},
    {classname::ComboBox, "", style::Visible | style::TabStop | style::Group | combostyle::DropDownList, 110, 40, 40, 38, kList},
    {classname::Button, "Verbose output", style::Visible | style::TabStop | style::Group | buttonstyle::AutoCheckBox, 10, 45, 90, 10, kVerbose},
    {classname::Button, "OK", style::Visible | style::TabStop | style::Group | buttonstyle::PushButton | buttonstyle::Default, 30, 10, 40, 13, kOk},
    {classname::Button, "Cancel", style::Visible | style::TabStop | buttonstyle::PushButton, 90, 10, 40, 13, kCancel},
};
const DialogDef kDialogs[] = {
    {kDlgSettings, "Gx Demo Settings", frameflag::TitleBar | frameflag::DialogBorder | frameflag::SystemMenu, 0, 60, 60, 170, 96, kSettingsItems},
};

const char* const kIconRows[] = {"▛▀▜", "▙▄▟"};
const IconDef kIcons[] = {{1, kIconRows}};

const ResourceModule kResources = {"GXDEMO", kStrings, kMenus, kAccels, kDialogs, {}, {}, kIcons};
// A static object, so the resources are registered before main loads the first string. It has to
// stand after kResources, which it refers to.
ResourceRegistration kRegistered(kResources);

// Process-wide state, shared by the two threads as the messages hand it over.
struct Demo {
    Anchor anchor{};
    Window frame{};
    Window client{};
    Window checks[2] = {};
    Window status{};
    Window result{};
    krn::HEv startEvent = 0;
    // Atomic because the window thread stores the two options while the worker thread may be
    // reading them.
    std::atomic<bool> fast{false};
    std::atomic<bool> ask{false};
    char drive = 'C';
    bool verbose = false;
    std::uint32_t answer = 0;   // written by the window thread while the worker waits in its send
} g;

void Text(std::uint32_t id, char* buf, int size) { LoadString(g.anchor, nullptr, id, size, buf); }

// The dialog is filled from g when it opens and writes back to g only on OK, so a cancelled dialog
// leaves the settings as they were.
Reply SettingsProc(Window dlg, MessageId m, Param param1, Param param2) {
    switch (m) {
    case msg::InitDialog: {
        Window list = ChildById(dlg, kList);
        for (const char* d : {"C", "D", "E"}) ListAppend(list, d);
        char t[2] = {g.drive, 0};
        SetText(list, t);
        SetChecked(ChildById(dlg, kVerbose), g.verbose);
        return 0;
    }
    case msg::Command:
        if (Low16(param1) == kOk) {
            char t[8];
            GetText(ChildById(dlg, kList), sizeof t, t);
            // An empty list text keeps the previous drive letter.
            if (t[0]) g.drive = t[0];
            g.verbose = IsChecked(ChildById(dlg, kVerbose));
            DismissDialog(dlg, 1);
        } else if (Low16(param1) == kCancel || Low16(param1) == dialogid::Cancel) {
            // The system's own cancel id is treated like the Cancel button.
            DismissDialog(dlg, 0);
        }
        return 0;
    default: return DefaultDialogProc(dlg, m, param1, param2);
    }
}

// Sets the Start entry from the check boxes: it is available when at least one is ticked. The
// boxes start empty, so this has to run after each click.
void UpdateMenu() {
    bool any = IsChecked(g.checks[0]) || IsChecked(g.checks[1]);
    EnableMenuItem(ChildById(g.frame, frameid::Menu), kCmdStart, any);
}

Reply ClientProc(Window h, MessageId m, Param param1, Param param2) {
    switch (m) {
    // The controls are made from a posted message, which is handled once CreateFrame has returned,
    // so g.frame and g.client are set by then.
    case msg::Create: Post(h, msg::User + 1, 0, 0); return 0;
    case msg::User + 1: {
        char t[256];
        Rect r;
        // The controls are placed downwards from the top edge, which is r.top because y grows
        // upwards. They keep these positions, as this message is posted once.
        GetBounds(h, &r);
        Text(2, t, sizeof t);
        CreateWindow(h, classname::Static, t, style::Visible | staticstyle::Text, 16, r.top - 32, r.right - 32, 16, h, kTop, kStatic,
                     nullptr, nullptr);
        g.checks[0] = CreateWindow(h, classname::Button, "Count quickly", style::Visible | buttonstyle::AutoCheckBox, 40, r.top - 64, 200, 16,
                                   h, kTop, kCheckFast, nullptr, nullptr);
        g.checks[1] = CreateWindow(h, classname::Button, "Ask a question at the end", style::Visible | buttonstyle::AutoCheckBox, 40,
                                   r.top - 96, 280, 16, h, kTop, kCheckAsk, nullptr, nullptr);
        Text(6, t, sizeof t);
        g.status = CreateWindow(h, classname::Static, t, style::Visible | staticstyle::Text, 16, r.top - 144, r.right - 32, 16, h, kTop,
                                kStatus, nullptr, nullptr);
        // Two text lines high for wrapped text: it covers r.top - 192 to r.top - 160, just below
        // the status line at r.top - 144.
        g.result = CreateWindow(h, classname::Static, "", style::Visible | staticstyle::Text | textstyle::WordBreak, 16, r.top - 192,
                                r.right - 32, 32, h, kTop, kResult, nullptr, nullptr);
        SetFocus(g.checks[0]);
        return 0;
    }
    case msg::Paint: {
        Rect r;
        Canvas ps = BeginPaint(h, {}, &r);
        FillRect(ps, &r, colour::WindowBackground);
        EndPaint(ps);
        return 0;
    }
    case msg::Notify:
        // The boxes toggle themselves, so only the menu has to follow. The second click of a quick
        // pair arrives as DoubleClicked and counts too.
        if (High16(param1) == notify::Clicked || High16(param1) == notify::DoubleClicked) UpdateMenu();
        return 0;
    case msg::Char: {
        // Tab and the arrows move between the two check boxes.
        std::uint16_t fl = Low16(param1), key = High16(param2);
        // Key releases are skipped so that one keystroke moves the focus once; ordinary characters
        // are not used here.
        if ((fl & keyflag::Release) || !(fl & keyflag::VirtualKey)) return 0;
        Window f = GetFocus();
        // -1 means that neither box has the focus. The forward keys then go to the first box and
        // the backward keys to the second; from a box, both directions lead to the other one.
        int at = f == g.checks[0] ? 0 : f == g.checks[1] ? 1 : -1;
        if (key == key::Tab || key == key::Down || key == key::Right) SetFocus(g.checks[at == 0 ? 1 : 0]);
        if (key == key::Backtab || key == key::Up || key == key::Left) SetFocus(g.checks[at == 1 ? 0 : 1]);
        return 0;
    }
    case msg::Command:
        switch (Low16(param1)) {
        case kCmdSettings: {
            // Returns when the dialog has been dismissed, so the line below shows the new settings
            // after OK and the unchanged ones after Cancel.
            ShowDialog(kDesktop, g.frame, SettingsProc, nullptr, kDlgSettings, nullptr);
            char t[128];
            std::snprintf(t, sizeof t, "Settings: drive %c:, %s.", g.drive, g.verbose ? "verbose" : "quiet");
            SetText(g.result, t);
            return 0;
        }
        case kCmdStart:
            // The options are copied before the semaphore is posted, so the worker wakes to the
            // values of this run and need not ask the windows for them.
            g.fast = IsChecked(g.checks[0]);
            g.ask = IsChecked(g.checks[1]);
            EnableMenuItem(ChildById(g.frame, frameid::Menu), kCmdStart, false);
            SetText(g.result, "");
            krn::PostEventSem(g.startEvent);
            return 0;
        // Exit goes through the message queue instead of ending the program here, which gives
        // ExitHook the chance to ask first.
        case kCmdExit: Post(g.frame, msg::Quit, 0, 0); return 0;
        case kCmdAbout: {
            char t[256], title[64];
            Text(5, t, sizeof t);
            Text(1, title, sizeof title);
            MessageBox(kDesktop, g.frame, t, title, 1, msgbox::Ok | msgbox::IconInformation | msgbox::Movable);
            return 0;
        }
        default: return 0;
        }
    case kWorkerAsk: {
        char title[64];
        Text(1, title, sizeof title);
        // The text lies on the worker's stack and is valid only because the worker waits in Send.
        // The answer has to be stored before this returns, since the return lets the worker go on
        // to read it.
        g.answer = MessageBox(kDesktop, g.frame, PointerFromParam<const char>(param1), title, 2,
                              msgbox::YesNo | msgbox::IconQuestion | msgbox::Movable);
        return 0;
    }
    case kWorkerDone: {
        char t[128];
        // param1 tells whether a question was asked and param2 whether the answer was Yes: 1 and 0
        // give "Worker done, not to run again.", while param1 = 0 gives "Worker done.".
        std::snprintf(t, sizeof t, "Worker done%s.", param1 ? (param2 ? ", to run again" : ", not to run again") : "");
        SetText(g.result, t);
        UpdateMenu();
        return 0;
    }
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

// Returning 0 lets a message through and 1 swallows it. Every message other than Quit passes at
// once; a Quit passes only when the user answers Yes, otherwise the message loop simply carries
// on.
int ExitHook(Anchor, Message* q, std::uint32_t) {
    if (q->id != msg::Quit) return 0;
    char t[128], title[64];
    Text(4, t, sizeof t);
    Text(1, title, sizeof title);
    return MessageBox(kDesktop, g.frame, t, title, 3, msgbox::YesNo | msgbox::IconQuestion | msgbox::Movable) == answer::Yes ? 0 : 1;
}

// Serves one run for each round of the loop and sleeps on the semaphore in between. It touches the
// windows only through text, sent and posted messages, so the dialogs stay on the window thread.
void Worker(void*) {
    CreateQueue(g.anchor);
    for (;;) {
        krn::WaitEventSem(g.startEvent, krn::kWaitForever);
        std::uint32_t posts = 0;
        // The semaphore stays posted until it is reset, so without this the next wait would return
        // at once. The count of posts is not used: several posts before the reset make one run.
        krn::ResetEventSem(g.startEvent, posts);
        const int steps = 5;
        for (int i = 1; i <= steps; ++i) {
            char t[64];
            std::snprintf(t, sizeof t, "Step %d of %d...", i, steps);
            SetText(g.status, t);   // handed to the window thread, which we wait for
            // Read anew at each step. The five pauses add up to 100 ms when fast and 1500 ms
            // otherwise.
            krn::SleepMs(g.fast ? 20 : 300);
        }
        SetText(g.status, "All steps done.");
        // Read once, so that the question and the closing message agree even if g.ask changes in
        // the meantime.
        bool asked = g.ask;
        if (asked) {
            char fmt[128], q[160];
            LoadString(g.anchor, nullptr, 3, sizeof fmt, fmt);
            std::snprintf(q, sizeof q, fmt, steps);
            // Sent, not posted: q has to outlive the message box, and g.answer is set only when
            // this call returns.
            Send(g.client, kWorkerAsk, PointerParam(q), 0);   // waits for the answer
        }
        // Posted, so the worker does not wait for the window thread. Without a question g.answer
        // may still hold the reply of an earlier run; param1 = 0 makes ClientProc ignore it.
        Post(g.client, kWorkerDone, asked ? 1 : 0, g.answer == answer::Yes ? 1 : 0);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Handled before Initialize, so the help text needs no display.
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("usage: gxdemo\n"
                   "\n"
                   "A small program of the window system: a frame with a menu, a settings dialog and a\n"
                   "worker thread. Run it in a terminal, or headless with VYR_DISPLAY=headless\n"
                   "VYR_SCENARIO=FILE.\n",
                   stdout);
        return 0;
    }
    g.anchor = Initialize();
    if (!g.anchor) return 1;
    Queue mq = CreateQueue(g.anchor);
    if (!mq) return 1;
    // Created before the thread, because the worker waits on it almost at once.
    if (krn::CreateEventSem(g.startEvent) != 0) return 1;
    krn::Tid tid;
    // The worker may start before the windows exist: it stays at its wait until the Start command,
    // and by then ClientProc has created the controls it uses.
    if (krn::CreateThread(Worker, nullptr, 32768, tid) != 0) return 1;
    // Installed on the window thread's queue before the message loop runs, so the first quit
    // request is already asked about.
    AddHook(g.anchor, mq, hook::Input, ExitHook);
    RegisterWindowClass(g.anchor, "GxDemoClient", ClientProc, classstyle::SizeRedraw, 0);
    char title[64];
    Text(1, title, sizeof title);
    std::uint32_t flags = frameflag::TitleBar | frameflag::SystemMenu | frameflag::Menu | frameflag::SizeBorder | frameflag::MinMax |
                          frameflag::ShellPosition | frameflag::Icon | frameflag::KeyTable | frameflag::TaskList;
    // The 1 is the resource id shared by the menu, the key table and the icon, which the frame
    // flags ask for. The client window's handle is stored in g.client.
    g.frame = CreateFrame(kDesktop, style::Visible, &flags, "GxDemoClient", title, 0, nullptr, 1, &g.client);
    if (!g.frame) return 1;
    Message q;
    while (NextMessage(g.anchor, &q, {}, 0, 0)) Dispatch(g.anchor, &q);
    DestroyWindow(g.frame);
    DestroyQueue(mq);
    Terminate(g.anchor);
    return 0;
}
