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
// User + 1 is taken by the client window's own message that creates its controls, so the worker's
// messages start at User + 2.
constexpr MSGID kWorkerDone = msg::User + 2;   // posted by the worker
constexpr MSGID kWorkerAsk = msg::User + 3;    // sent by the worker: mp1 the question text

// String 3 is used as a printf format with one int in Worker, so its text must keep exactly one
// %d.
const StringDef kStrings[] = {
    {1, "Gx Demo"},
    {2, "Tick the options, then choose File > Start worker:"},
    {3, "Worker finished %d steps. Run it again?"},
    {4, "Do you really want to exit?"},
    {5, "A small program of the window system: a frame, a dialog and a worker thread."},
    {6, "Idle."},
};

// "Start worker" begins disabled because both check boxes begin empty; UpdateMenu enables it once
// one is ticked.
const MenuItemDef kMenu1[] = {
    {0, kMenuFile, "~File"},
    {1, kCmdSettings, "~Settings..."},
    {1, kCmdStart, "S~tart worker", 0, mia::Disabled},
    {1, 0, nullptr, mis::Separator},
    {1, kCmdExit, "E~xit\tF3"},
    {0, kMenuHelp, "~Help"},
    {1, kCmdAbout, "~About..."},
};
// The menu, the accelerator table and the icon share id 1, the resource id that main gives to
// CreateStdWindow. Renumbering one means changing all of them.
const MenuDef kMenus[] = {{1, kMenu1}};

// F3 sends the same command as File > Exit, so both take the path through the confirmation.
const AccelDef kAccel1[] = {{af::VirtualKey, vk::F3, kCmdExit}};
const AccelTableDef kAccels[] = {{1, kAccel1}};

// Positions count from the lower left corner: the buttons at y 10 are the bottom row. The top edge
// of the drop-down list, 40 + 38 = 78, lines up with that of its label, 70 + 8.
const DlgItemDef kSettingsItems[] = {
    {wc::Static, "Drive for the run:", ws::Visible | ss::Text, 10, 70, 90, 8, 0},
    {wc::ComboBox, "", ws::Visible | ws::TabStop | ws::Group | cbs::DropDownList, 110, 40, 40, 38, kList},
    {wc::Button, "Verbose output", ws::Visible | ws::TabStop | ws::Group | bs::AutoCheckBox, 10, 45, 90, 10, kVerbose},
    {wc::Button, "OK", ws::Visible | ws::TabStop | ws::Group | bs::PushButton | bs::Default, 30, 10, 40, 13, kOk},
    {wc::Button, "Cancel", ws::Visible | ws::TabStop | bs::PushButton, 90, 10, 40, 13, kCancel},
};
const DlgTemplateDef kDialogs[] = {
    {kDlgSettings, "Gx Demo Settings", fcf::TitleBar | fcf::DlgBorder | fcf::SysMenu, 0, 60, 60, 170, 96, kSettingsItems},
};

const char* const kIconRows[] = {"▛▀▜", "▙▄▟"};
const IconDef kIcons[] = {{1, kIconRows}};

const ResourceModule kResources = {"GXDEMO", kStrings, kMenus, kAccels, kDialogs, {}, {}, kIcons};
// A global object, constructed before main runs, so the resources are registered before the first
// LoadString.
ResourceRegistration kRegistered(kResources);

// Process-wide state, shared by the two threads as the messages hand it over.
struct Demo {
    HAB hab = 0;
    HWND frame = 0;
    HWND client = 0;
    HWND checks[2] = {};
    HWND status = 0;
    HWND result = 0;
    krn::HEv startEvent = 0;
    // The window thread sets these two from the check boxes and the worker reads them, hence
    // atomic. The drive and the verbose setting are plain because only the window thread uses
    // them.
    std::atomic<bool> fast{false};
    std::atomic<bool> ask{false};
    char drive = 'C';
    bool verbose = false;
    std::uint32_t answer = 0;   // written by the window thread while the worker waits in its send
} g;

void Text(std::uint32_t id, char* buf, int size) { LoadString(g.hab, nullptr, id, size, buf); }

// Fills the controls from `g` at the start and writes back only on OK, so Cancel leaves the
// settings as they were.
MRESULT SettingsProc(HWND dlg, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    case msg::InitDlg: {
        HWND list = WindowFromID(dlg, kList);
        for (const char* d : {"C", "D", "E"}) ListAppend(list, d);
        char t[2] = {g.drive, 0};
        SetWindowText(list, t);
        SetButtonCheck(WindowFromID(dlg, kVerbose), g.verbose);
        return 0;
    }
    case msg::Command:
        if (Short1(mp1) == kOk) {
            char t[8];
            QueryWindowText(WindowFromID(dlg, kList), sizeof t, t);
            // An empty text keeps the old drive; otherwise the first character is the drive
            // letter.
            if (t[0]) g.drive = t[0];
            g.verbose = QueryButtonCheck(WindowFromID(dlg, kVerbose));
            DismissDlg(dlg, 1);
        } else if (Short1(mp1) == kCancel || Short1(mp1) == did::Cancel) {
            DismissDlg(dlg, 0);
        }
        return 0;
    default: return DefDlgProc(dlg, m, mp1, mp2);
    }
}

// The worker can be started only while at least one box is ticked. Called after each click on a
// box and when the worker reports that it is done.
void UpdateMenu() {
    bool any = QueryButtonCheck(g.checks[0]) || QueryButtonCheck(g.checks[1]);
    EnableMenuItem(WindowFromID(g.frame, fid::Menu), kCmdStart, any);
}

MRESULT ClientProc(HWND h, MSGID m, MPARAM mp1, MPARAM mp2) {
    switch (m) {
    // The controls are made later, through a posted message that the main loop delivers. By then
    // CreateStdWindow has returned and g.frame, which UpdateMenu needs, is set.
    case msg::Create: PostMsg(h, msg::User + 1, 0, 0); return 0;
    case msg::User + 1: {
        char t[256];
        RECT r;
        // The controls are placed down from the top edge, with y counted upwards. In a client area
        // 400 high the first text takes 368 to 384 and the first check box 336 to 352.
        QueryWindowRect(h, &r);
        Text(2, t, sizeof t);
        CreateWindow(h, wc::Static, t, ws::Visible | ss::Text, 16, r.yTop - 32, r.xRight - 32, 16, h, HWND_TOP, kStatic,
                     nullptr, nullptr);
        g.checks[0] = CreateWindow(h, wc::Button, "Count quickly", ws::Visible | bs::AutoCheckBox, 40, r.yTop - 64, 200, 16,
                                   h, HWND_TOP, kCheckFast, nullptr, nullptr);
        g.checks[1] = CreateWindow(h, wc::Button, "Ask a question at the end", ws::Visible | bs::AutoCheckBox, 40,
                                   r.yTop - 96, 280, 16, h, HWND_TOP, kCheckAsk, nullptr, nullptr);
        Text(6, t, sizeof t);
        g.status = CreateWindow(h, wc::Static, t, ws::Visible | ss::Text, 16, r.yTop - 144, r.xRight - 32, 16, h, HWND_TOP,
                                kStatus, nullptr, nullptr);
        g.result = CreateWindow(h, wc::Static, "", ws::Visible | ss::Text | dt::WordBreak, 16, r.yTop - 192,
                                r.xRight - 32, 32, h, HWND_TOP, kResult, nullptr, nullptr);
        SetFocus(HWND_DESKTOP, g.checks[0]);
        return 0;
    }
    case msg::Paint: {
        RECT r;
        HPS ps = BeginPaint(h, 0, &r);
        FillRect(ps, &r, clr::WindowBackground);
        EndPaint(ps);
        return 0;
    }
    case msg::Control:
        // The second of two quick clicks is reported as a double click; without that case the menu
        // could miss a change of the box.
        if (Short2(mp1) == bn::Clicked || Short2(mp1) == bn::DblClicked) UpdateMenu();
        return 0;
    case msg::Char: {
        // Tab and the arrows move between the two check boxes.
        std::uint16_t fl = Short1(mp1), key = Short2(mp2);
        // Key releases are ignored, so that one press moves the focus once.
        if ((fl & kc::KeyUp) || !(fl & kc::VirtualKey)) return 0;
        HWND f = QueryFocus(HWND_DESKTOP);
        // With the focus on neither box `at` is -1: a forward key then goes to the first box and a
        // backward key to the second. From the second box Tab returns to the first.
        int at = f == g.checks[0] ? 0 : f == g.checks[1] ? 1 : -1;
        if (key == vk::Tab || key == vk::Down || key == vk::Right) SetFocus(HWND_DESKTOP, g.checks[at == 0 ? 1 : 0]);
        if (key == vk::Backtab || key == vk::Up || key == vk::Left) SetFocus(HWND_DESKTOP, g.checks[at == 1 ? 0 : 1]);
        return 0;
    }
    case msg::Command:
        switch (Short1(mp1)) {
        case kCmdSettings: {
            // Returns only once the dialog is dismissed, so the line below shows the settings as
            // they stand then, also after Cancel.
            DlgBox(HWND_DESKTOP, g.frame, SettingsProc, nullptr, kDlgSettings, nullptr);
            char t[128];
            std::snprintf(t, sizeof t, "Settings: drive %c:, %s.", g.drive, g.verbose ? "verbose" : "quiet");
            SetWindowText(g.result, t);
            return 0;
        }
        case kCmdStart:
            // The options are stored before the event is posted, because the worker reads them
            // once it wakes.
            g.fast = QueryButtonCheck(g.checks[0]);
            g.ask = QueryButtonCheck(g.checks[1]);
            EnableMenuItem(WindowFromID(g.frame, fid::Menu), kCmdStart, false);
            SetWindowText(g.result, "");
            krn::PostEventSem(g.startEvent);
            return 0;
        // Asks to quit through the queue and doesn't close the window here, so that ExitHook sees
        // the request and can stop it.
        case kCmdExit: PostMsg(g.frame, msg::Quit, 0, 0); return 0;
        case kCmdAbout: {
            char t[256], title[64];
            Text(5, t, sizeof t);
            Text(1, title, sizeof title);
            MessageBox(HWND_DESKTOP, g.frame, t, title, 1, mb::Ok | mb::IconInformation | mb::Moveable);
            return 0;
        }
        default: return 0;
        }
    case kWorkerAsk: {
        char title[64];
        Text(1, title, sizeof title);
        // mp1 points to a buffer on the worker's stack, which stays valid because the worker is
        // blocked in SendMsg until this case returns. The answer is therefore stored before the
        // worker reads it.
        g.answer = MessageBox(HWND_DESKTOP, g.frame, PtrFromMp<const char>(mp1), title, 2,
                              mb::YesNo | mb::IconQuestion | mb::Moveable);
        return 0;
    }
    case kWorkerDone: {
        char t[128];
        // mp1 tells whether the question was asked and mp2 whether the answer was yes: 1 and 1
        // give "Worker done, to run again.", and with mp1 at 0 the text is just "Worker done."
        std::snprintf(t, sizeof t, "Worker done%s.", mp1 ? (mp2 ? ", to run again" : ", not to run again") : "");
        SetWindowText(g.result, t);
        UpdateMenu();
        return 0;
    }
    default: return DefWindowProc(h, m, mp1, mp2);
    }
}

// A result of 1 drops the message and 0 lets it through. Other messages pass untouched; a quit
// request passes only after Yes, and only then does the main loop end.
int ExitHook(HAB, QMSG* q, std::uint32_t) {
    if (q->msg != msg::Quit) return 0;
    char t[128], title[64];
    Text(4, t, sizeof t);
    Text(1, title, sizeof title);
    return MessageBox(HWND_DESKTOP, g.frame, t, title, 3, mb::YesNo | mb::IconQuestion | mb::Moveable) == mbid::Yes ? 0 : 1;
}

void Worker(void*) {
    // The worker has a queue of its own because it sends messages to windows of another thread.
    CreateMsgQueue(g.hab);
    for (;;) {
        krn::WaitEventSem(g.startEvent, krn::kWaitForever);
        std::uint32_t posts = 0;
        // The event stays posted until it is reset; without this the loop would run again at once
        // and not wait for the next start. The count of posts isn't used.
        krn::ResetEventSem(g.startEvent, posts);
        const int steps = 5;
        for (int i = 1; i <= steps; ++i) {
            char t[64];
            std::snprintf(t, sizeof t, "Step %d of %d...", i, steps);
            SetWindowText(g.status, t);   // handed to the window thread, which we wait for
            // The speed is read anew at each step. The pauses of a run add up to 5 x 20 = 100 ms
            // or 5 x 300 = 1500 ms.
            krn::SleepMs(g.fast ? 20 : 300);
        }
        SetWindowText(g.status, "All steps done.");
        // Kept in a local variable so that the question and the final message agree even if g.ask
        // changes while the question is open.
        bool asked = g.ask;
        if (asked) {
            char fmt[128], q[160];
            LoadString(g.hab, nullptr, 3, sizeof fmt, fmt);
            std::snprintf(q, sizeof q, fmt, steps);
            SendMsg(g.client, kWorkerAsk, MpFromPtr(q), 0);   // waits for the answer
        }
        // Posted, so the worker goes back to waiting without a reply. After a run without a
        // question g.answer may still hold an earlier answer, which does no harm because mp1 is 0
        // and the window then ignores mp2.
        PostMsg(g.client, kWorkerDone, asked ? 1 : 0, g.answer == mbid::Yes ? 1 : 0);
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
    g.hab = Initialize();
    if (!g.hab) return 1;
    HMQ mq = CreateMsgQueue(g.hab);
    if (!mq) return 1;
    // The event must exist before the thread, which waits on it at once. The worker touches the
    // windows only after a start from the menu, by which time g.client is set.
    if (krn::CreateEventSem(g.startEvent) != 0) return 1;
    krn::Tid tid;
    if (krn::CreateThread(Worker, nullptr, 32768, tid) != 0) return 1;
    // Both the hook and the window class must be in place before the frame is created:
    // CreateStdWindow finds the client's class by its name.
    SetHook(g.hab, mq, hk::Input, ExitHook);
    RegisterClass(g.hab, "GxDemoClient", ClientProc, cs::SizeRedraw, 0);
    char title[64];
    Text(1, title, sizeof title);
    std::uint32_t flags = fcf::TitleBar | fcf::SysMenu | fcf::Menu | fcf::SizeBorder | fcf::MinMax |
                          fcf::ShellPosition | fcf::Icon | fcf::AccelTable | fcf::TaskList;
    g.frame = CreateStdWindow(HWND_DESKTOP, ws::Visible, &flags, "GxDemoClient", title, 0, nullptr, 1, &g.client);
    if (!g.frame) return 1;
    QMSG q;
    while (GetMsg(g.hab, &q, 0, 0, 0)) DispatchMsg(g.hab, &q);
    // Taken down in the reverse order of creation: the window, the queue it belongs to, then the
    // anchor.
    DestroyWindow(g.frame);
    DestroyMsgQueue(mq);
    Terminate(g.hab);
    return 0;
}
