// desktop: the desktop shell's window (C:\VYR\DESKTOP.EXE, started by `vyr desktop DIR`).
//
// The desktop folder is a window listing its objects as icons (view.h); a folder opens into a
// window of its own, every other object the way its class says (platform/desktop/openplan.h):
// a program starts with the display lent to it and the desktop waits for it (a text-mode
// program's screen stays until Enter), a file opens in the viewer, the class list
// shows the registered classes. A thread waits for writes to the machine's database
// (platform/desktop/changes.h) and tells the window thread, which reads the desktop again and
// shows what changed.
//
//   Arrows, Home, End, PageUp, PageDown   select an object
//   Enter, a double click                 open it
//   Tab, Shift+Tab                        the next or previous window
//   F1                                    help
//   F3                                    close the window (the desktop's own: end)
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/changes.h"
#include "platform/desktop/openplan.h"
#include "platform/desktop/qz.h"
#include "platform/desktop/store.h"
#include "platform/kernel/process.h"
#include "platform/kernel/sysinfo.h"
#include "platform/msgfile/msgfile.h"
#include "platform/window/gx.h"
#include "programs/desktop/view.h"

namespace {

using namespace gx;

enum : std::uint16_t {
    kFrameResource = 1,
    kCmdHelp = 10,
    kCmdClose = 11,
    kFirstIconId = 100,
    kStatusId = 900,
};
constexpr MessageId kOpenIcon = msg::User + 1;        // to a client: param1 the icon's index
constexpr MessageId kMoveSelection = msg::User + 2;   // to a client: param1 the key
constexpr MessageId kNextWindow = msg::User + 3;      // to a client: param1 1 forward, 0 back
constexpr MessageId kSelected = msg::User + 4;        // to a client: param1 the icon's index
constexpr MessageId kDesktopWritten = msg::User + 5;  // from the watch thread

const StringDef kStrings[] = {
    {1, "Desktop Help"},
    {2, "The desktop shows the objects of a folder as icons.\n\n"
        "Arrows select an object; Enter or a double click opens it: a folder in a window of its "
        "own, a program starts, a file opens in the viewer.\n\n"
        "Tab goes to the next window, F3 closes a window; F3 in the desktop window ends the desktop."},
};
const KeyDef kKeys1[] = {{keydef::VirtualKey, key::F1, kCmdHelp}, {keydef::VirtualKey, key::F3, kCmdClose}};
const KeyTableDef kKeyTables[] = {{kFrameResource, kKeys1}};
const ResourceModule kResources = {"DESKTOP", kStrings, {}, kKeyTables, {}, {}, {}, {}};
ResourceRegistration kRegistered(kResources);

struct FolderWindow {
    Window frame{}, client{}, status{};
    bool classList = false;
    qz::Object folder{};
    desktop::FolderView view;
    desktop::Grid grid;
    int selected = 0;
    std::vector<Window> icons;
    std::string statusText;   // "" : the number of objects
};

struct Desk {
    Anchor anchor{};
    qz::DesktopImage image;
    std::vector<std::unique_ptr<FolderWindow>> windows;   // the desktop window first
    qz::DesktopWatch watch;
    std::atomic<bool> writtenPosted{false};
    Window desktopClient{};
    char bootDrive = 'C';
    int opened = 0;   // folder windows opened so far, for the cascade
} g;

std::string Text(std::uint32_t id) {
    char buf[512];
    LoadString(g.anchor, nullptr, id, sizeof buf, buf);
    return buf;
}

FolderWindow* WindowOfClient(Window client) {
    for (auto& w : g.windows)
        if (w->client == client) return w.get();
    return nullptr;
}

bool SameImage(const qz::DesktopImage& a, const qz::DesktopImage& b) {
    if (a.objects.size() != b.objects.size() || a.classes.size() != b.classes.size()) return false;
    for (std::size_t i = 0; i < a.objects.size(); ++i) {
        const qz::StoredObject &x = a.objects[i], &y = b.objects[i];
        if (x.handle != y.handle || x.folder != y.folder || x.className != y.className || x.title != y.title ||
            x.objectId != y.objectId || x.setup != y.setup)
            return false;
    }
    for (std::size_t i = 0; i < a.classes.size(); ++i)
        if (a.classes[i].name != b.classes[i].name || a.classes[i].module != b.classes[i].module) return false;
    return true;
}

bool SameView(const desktop::FolderView& a, const desktop::FolderView& b) {
    if (a.title != b.title || a.icons.size() != b.icons.size()) return false;
    for (std::size_t i = 0; i < a.icons.size(); ++i)
        if (a.icons[i].object != b.icons[i].object || a.icons[i].mark != b.icons[i].mark || a.icons[i].title != b.icons[i].title ||
            a.icons[i].picture != b.icons[i].picture)
            return false;
    return true;
}

desktop::FolderView Plan(const FolderWindow& w) {
    return w.classList ? desktop::PlanClassList(g.image, w.view.title) : desktop::PlanFolder(g.image, w.folder);
}

// --- Layout ----------------------------------------------------------------------------------

void ShowStatus(FolderWindow& w) {
    SetText(w.status, (w.statusText.empty() ? desktop::CountText(w.view) : w.statusText).c_str());
}

void LayOut(FolderWindow& w) {
    Rect r;
    GetBounds(w.client, &r);
    const int cw = SystemValue(sysvalue::CharWidth), ch = SystemValue(sysvalue::CharHeight);
    const int columns = r.right / cw, rows = r.top / ch - 1;   // the status line takes the last row
    w.grid = desktop::PlanGrid(w.view.icons, columns, rows);
    std::vector<bool> shown(w.icons.size(), false);
    for (const desktop::Place& p : desktop::PlacesOnPage(w.grid, static_cast<int>(w.icons.size()), w.selected)) {
        const int width = std::min(w.grid.columnWidth, columns - p.column);
        PlaceWindow(w.icons[static_cast<std::size_t>(p.index)], {}, p.column * cw, r.top - (p.row + 1) * ch,
                    std::max(1, width) * cw, ch, place::Move | place::Size | place::Show);
        shown[static_cast<std::size_t>(p.index)] = true;
    }
    for (std::size_t i = 0; i < w.icons.size(); ++i)
        if (!shown[i]) ShowWindow(w.icons[i], false);
    PlaceWindow(w.status, {}, 0, 0, r.right, ch, place::Move | place::Size | place::Show);
    Invalidate(w.client, nullptr, true);
}

void FocusSelected(FolderWindow& w) {
    if (GetActiveWindow() != w.frame) return;
    if (w.selected >= 0 && w.selected < static_cast<int>(w.icons.size()))
        SetFocus(w.icons[static_cast<std::size_t>(w.selected)]);
    else
        SetFocus(w.client);
}

// Makes the icons of the window's view anew; the selection stays on the same object.
void Rebuild(FolderWindow& w, desktop::FolderView view) {
    qz::Object was{};
    if (w.selected >= 0 && w.selected < static_cast<int>(w.view.icons.size()))
        was = w.view.icons[static_cast<std::size_t>(w.selected)].object;
    const std::string oldTitle = w.view.title;
    w.view = std::move(view);
    if (w.view.title != oldTitle) SetText(w.frame, w.view.title.c_str());
    for (Window icon : w.icons) DestroyWindow(icon);
    w.icons.clear();
    int keep = 0;
    for (std::size_t i = 0; i < w.view.icons.size(); ++i) {
        const desktop::Icon& icon = w.view.icons[i];
        if (was && icon.object == was) keep = static_cast<int>(i);
        w.icons.push_back(CreateWindow(w.client, "DesktopIcon", icon.title.c_str(), 0, 0, 0, 1, 1, w.client, kTop,
                                       kFirstIconId + static_cast<std::uint32_t>(i), nullptr, nullptr));
        // An icon file that cannot be read leaves the icon its mark.
        if (!icon.picture.empty()) SetWindowPicture(w.icons.back(), icon.picture.c_str());
    }
    w.selected = std::min(keep, static_cast<int>(w.icons.size()) - 1);
    ShowStatus(w);
    LayOut(w);
    FocusSelected(w);
}

// --- Windows ---------------------------------------------------------------------------------

FolderWindow* OpenWindow(qz::Object folder, bool classList, const desktop::FolderView& view, bool isDesktop) {
    auto w = std::make_unique<FolderWindow>();
    w->folder = folder;
    w->classList = classList;
    w->view.title = view.title;
    std::uint32_t flags = frameflag::TitleBar | frameflag::SystemMenu | frameflag::SizeBorder | frameflag::KeyTable |
                          frameflag::TaskList;
    if (!isDesktop) flags |= frameflag::MinMax;   // the desktop window is the one the others come back to
    FolderWindow* raw = w.get();
    g.windows.push_back(std::move(w));
    raw->frame = CreateFrame(kDesktop, 0, &flags, "DesktopFolder", view.title.c_str(), 0, nullptr, kFrameResource,
                             &raw->client);
    if (!raw->frame) {
        g.windows.pop_back();
        return nullptr;
    }
    raw->status = CreateWindow(raw->client, classname::Static, "", style::Visible | staticstyle::Text, 0, 0, 1, 1,
                               raw->client, kTop, kStatusId, nullptr, nullptr);
    // The windows stand cascaded from the top left, the desktop's first, each sized for its icons.
    const int cw = SystemValue(sysvalue::CharWidth), ch = SystemValue(sysvalue::CharHeight);
    const int sw = SystemValue(sysvalue::ScreenWidth), sh = SystemValue(sysvalue::ScreenHeight);
    const desktop::WindowCells cells = desktop::PlanWindowCells(view, sw / cw, sh / ch);
    const int step = g.opened++ % 7;
    const int width = (cells.columns + 2) * cw, height = (cells.rows + 3) * ch;
    const int x = (1 + 4 * step) * cw, y = std::max(0, sh - (1 + 2 * step) * ch - height);
    PlaceWindow(raw->frame, kTop, x, y, std::min(width, sw - x), height, place::Move | place::Size | place::ZOrder);
    ShowWindow(raw->frame, true);
    SetActiveWindow(raw->frame);
    Rebuild(*raw, view);
    return raw;
}

void Activate(FolderWindow& w) {
    PlaceWindow(w.frame, kTop, 0, 0, 0, 0, place::ZOrder | place::Activate);
    SetActiveWindow(w.frame);
    FocusSelected(w);
}

void CloseWindow(FolderWindow& w) {
    if (w.client == g.desktopClient) {
        Post(w.frame, msg::Quit, 0, 0);
        return;
    }
    DestroyWindow(w.frame);
    auto it = std::find_if(g.windows.begin(), g.windows.end(), [&](const auto& p) { return p.get() == &w; });
    if (it != g.windows.end()) g.windows.erase(it);
    if (!g.windows.empty()) Activate(*g.windows.back());
}

// Reads the desktop again after a write to the database, and shows what changed: windows of
// folders that are gone close, the others show their objects as they are now.
void Reread() {
    g.writtenPosted = false;
    qz::DesktopImage image;
    std::string error;
    if (!qz::ReadDesktop(image, error) || SameImage(image, g.image)) return;
    g.image = std::move(image);
    std::vector<FolderWindow*> gone;
    for (auto& w : g.windows) {
        desktop::FolderView view = Plan(*w);
        if (!view.exists && w->client != g.desktopClient) {
            gone.push_back(w.get());
            continue;
        }
        if (!SameView(view, w->view)) Rebuild(*w, std::move(view));
    }
    for (FolderWindow* w : gone) CloseWindow(*w);
}

// --- Opening ---------------------------------------------------------------------------------

void Say(FolderWindow& w, const std::string& text) {
    w.statusText = text;
    ShowStatus(w);
}

// While a program started from the desktop runs, the terminal's interrupt and quit keys reach
// the program alone (the child's signals are set afresh when it starts).
class InterruptsToTheProgram {
public:
    InterruptsToTheProgram() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGINT, &ignore, &old_[0]);
        sigaction(SIGQUIT, &ignore, &old_[1]);
    }
    ~InterruptsToTheProgram() {
        sigaction(SIGINT, &old_[0], nullptr);
        sigaction(SIGQUIT, &old_[1], nullptr);
    }
    InterruptsToTheProgram(const InterruptsToTheProgram&) = delete;
    InterruptsToTheProgram& operator=(const InterruptsToTheProgram&) = delete;

private:
    struct sigaction old_[2];
};

// After a text-mode program on the lent terminal: a line that says how it ended, and Enter to
// go back to the desktop.
void HoldTheScreen(const std::string& title, std::uint32_t code) {
    std::printf("\n%s ended with code %u. Press Enter to return to the desktop.", title.c_str(), code);
    std::fflush(stdout);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
    std::clearerr(stdin);
}

void Open(FolderWindow& w, int index) {
    if (w.classList || index < 0 || index >= static_cast<int>(w.view.icons.size())) return;
    const qz::OpenPlan plan = qz::PlanOpen(g.image, w.view.icons[static_cast<std::size_t>(index)].object, g.bootDrive);
    switch (plan.kind) {
    case qz::OpenKind::Folder:
    case qz::OpenKind::ClassList: {
        for (auto& other : g.windows)
            if ((plan.kind == qz::OpenKind::Folder && !other->classList && other->folder == plan.object) ||
                (plan.kind == qz::OpenKind::ClassList && other->classList)) {
                Activate(*other);
                return;
            }
        if (plan.kind == qz::OpenKind::Folder)
            OpenWindow(plan.object, false, desktop::PlanFolder(g.image, plan.object), false);
        else
            OpenWindow({}, true, desktop::PlanClassList(g.image, plan.title), false);
        return;
    }
    case qz::OpenKind::Refused: {
        const std::string text = plan.title + " " + plan.reason + ".";
        MessageBox(kDesktop, w.frame, text.c_str(), plan.title.c_str(), 3, msgbox::Ok | msgbox::IconError | msgbox::Movable);
        return;
    }
    case qz::OpenKind::Program: break;
    }
    // The program has the display and the keys until it ends, as from the command line.
    const bool lent = LendDisplay();
    krn::Pid pid = 0;
    krn::ChildResult result;
    krn::Rc rc;
    {
        InterruptsToTheProgram signals;
        std::fflush(stdout);
        rc = qz::StartPlannedProgram(plan, krn::StartOptions{}, pid);
        if (rc == krn::err::Ok) rc = krn::WaitChild(pid, result);
        // What a text-mode program wrote stays on the screen until the user has read it.
        if (lent && !plan.windowed && pid) HoldTheScreen(plan.title, result.exitCode);
    }
    if (lent) TakeBackDisplay();
    if (!pid) {
        const std::string text = "Cannot start " + plan.program + ": " + krn::MessageText(rc);
        Say(w, "");
        MessageBox(kDesktop, w.frame, text.c_str(), plan.title.c_str(), 4, msgbox::Ok | msgbox::IconError | msgbox::Movable);
        return;
    }
    char line[512];
    if (rc != krn::err::Ok)
        std::snprintf(line, sizeof line, "%s started.", plan.title.c_str());
    else
        std::snprintf(line, sizeof line, "%s ended with code %u.", plan.title.c_str(), result.exitCode);
    Say(w, line);
}

// --- Window procedures -----------------------------------------------------------------------

Reply IconProc(Window h, MessageId m, Param param1, Param param2) {
    const int index = static_cast<int>(GetId(h)) - kFirstIconId;
    Window parent = RelatedWindow(h, relation::Parent);
    switch (m) {
    case msg::Paint: {
        Rect r;
        Canvas c = BeginPaint(h, {}, &r);
        GetBounds(h, &r);
        const bool focused = GetFocus() == h;
        const std::int32_t bg = focused ? colour::Blue : colour::WindowBackground;
        const std::int32_t fg = focused ? colour::White : colour::WindowText;
        FillRect(c, &r, bg);
        const FolderWindow* w = WindowOfClient(parent);
        if (w && index >= 0 && index < static_cast<int>(w->view.icons.size()))
            DrawText(c, 0, 0, desktop::IconText(w->view.icons[static_cast<std::size_t>(index)]).c_str(), fg, bg);
        EndPaint(c);
        return 0;
    }
    case msg::FocusChanged:
        Invalidate(h, nullptr, false);
        if (param2) Send(parent, kSelected, static_cast<Param>(index), 0);
        return 0;
    case msg::ButtonDown: SetFocus(h); return 0;
    case msg::DoubleClick:
        SetFocus(h);
        Post(parent, kOpenIcon, static_cast<Param>(index), 0);
        return 0;
    case msg::Char: {
        const std::uint16_t fl = Low16(param1), k = High16(param2);
        if ((fl & keyflag::Release) || !(fl & keyflag::VirtualKey)) return 0;
        if (k == key::Enter || k == key::PadEnter) Post(parent, kOpenIcon, static_cast<Param>(index), 0);
        else Send(parent, kMoveSelection, k, 0);
        return 0;
    }
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

void MoveBy(FolderWindow& w, std::uint16_t k) {
    using desktop::Move;
    Move move;
    switch (k) {
    case key::Up: move = Move::Up; break;
    case key::Down: move = Move::Down; break;
    case key::Left: move = Move::Left; break;
    case key::Right: move = Move::Right; break;
    case key::Home: move = Move::Home; break;
    case key::End: move = Move::End; break;
    case key::PageUp: move = Move::PageUp; break;
    case key::PageDown: move = Move::PageDown; break;
    case key::Tab:
    case key::Backtab: {
        // The next (or previous) window in the order they were opened.
        auto it = std::find_if(g.windows.begin(), g.windows.end(), [&](const auto& p) { return p.get() == &w; });
        if (it == g.windows.end() || g.windows.size() < 2) return;
        std::size_t at = static_cast<std::size_t>(it - g.windows.begin());
        at = k == key::Tab ? (at + 1) % g.windows.size() : (at + g.windows.size() - 1) % g.windows.size();
        Activate(*g.windows[at]);
        return;
    }
    default: return;
    }
    const int to = desktop::MoveSelection(w.grid, static_cast<int>(w.icons.size()), w.selected, move);
    if (to < 0 || to == w.selected) return;
    const auto before = desktop::PlacesOnPage(w.grid, static_cast<int>(w.icons.size()), w.selected);
    w.selected = to;
    const auto after = desktop::PlacesOnPage(w.grid, static_cast<int>(w.icons.size()), w.selected);
    if (before.empty() || after.empty() || before.front().index != after.front().index) LayOut(w);
    FocusSelected(w);
}

Reply FolderProc(Window h, MessageId m, Param param1, Param param2) {
    FolderWindow* w = WindowOfClient(h);
    switch (m) {
    case msg::Paint: {
        Rect r;
        Canvas c = BeginPaint(h, {}, &r);
        FillRect(c, &r, colour::WindowBackground);
        EndPaint(c);
        return 0;
    }
    case msg::Size:
        if (w) LayOut(*w);
        return 0;
    case msg::FocusChanged:
        // The window's focus is its selected icon.
        if (w && param2 && !w->icons.empty()) FocusSelected(*w);
        return 0;
    case msg::Char:
        if (w && !(Low16(param1) & keyflag::Release) && (Low16(param1) & keyflag::VirtualKey)) MoveBy(*w, High16(param2));
        return 0;
    case kSelected:
        if (w) w->selected = static_cast<int>(param1);
        return 0;
    case kMoveSelection:
        if (w) MoveBy(*w, static_cast<std::uint16_t>(param1));
        return 0;
    case kOpenIcon:
        if (w) Open(*w, static_cast<int>(param1));
        return 0;
    case kDesktopWritten: Reread(); return 0;
    case msg::Command:
        if (!w) return 0;
        if (Low16(param1) == kCmdClose) CloseWindow(*w);
        if (Low16(param1) == kCmdHelp) {
            const std::string text = Text(2), title = Text(1);
            MessageBox(kDesktop, w->frame, text.c_str(), title.c_str(), 2, msgbox::Ok | msgbox::IconInformation | msgbox::Movable);
        }
        return 0;
    case msg::Close:
        if (w) CloseWindow(*w);
        return 0;
    default: return DefaultWindowProc(h, m, param1, param2);
    }
}

void WatchThread() {
    while (g.watch.WaitForWrite())
        if (!g.writtenPosted.exchange(true)) Post(g.desktopClient, kDesktopWritten, 0, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs("usage: desktop\n"
                   "\n"
                   "The desktop of the machine: its folders as windows of icons; Enter or a double click\n"
                   "opens an object, F1 is help, F3 closes a window. Started by: vyr desktop DIR.\n",
                   stdout);
        return 0;
    }
    if (argc > 1) {
        std::fprintf(stderr, "desktop: takes no arguments (desktop --help)\n");
        return 2;
    }
    std::string error;
    if (!qz::ReadDesktop(g.image, error)) {
        std::fprintf(stderr, "desktop: %s\n", error.c_str());
        return 1;
    }
    const qz::Object top = qz::FindObject(qz::kDesktopId);
    if (!top) {
        std::fprintf(stderr, "desktop: the machine's desktop has no folder %s\n", qz::kDesktopId);
        return 1;
    }
    g.bootDrive = krn::BootDrive();
    g.anchor = Initialize();
    if (!g.anchor) return 1;
    Queue mq = CreateQueue(g.anchor);
    if (!mq) return 1;
    RegisterWindowClass(g.anchor, "DesktopFolder", FolderProc, classstyle::SizeRedraw, 0);
    RegisterWindowClass(g.anchor, "DesktopIcon", IconProc, 0, 0);
    SuggestScreenSize(640, 480);
    FolderWindow* desk = OpenWindow(top, false, desktop::PlanFolder(g.image, top), true);
    if (!desk) return 1;
    g.desktopClient = desk->client;
    // Without the watch the desktop still works; it shows changes when it is started again.
    std::thread watcher;
    if (g.watch.Start(error)) {
        watcher = std::thread([] {
            CreateQueue(g.anchor);
            WatchThread();
        });
    } else {
        std::fprintf(stderr, "desktop: %s; changes by other programs show after a new start\n", error.c_str());
    }
    // Changes made before the watch began are not missed.
    Post(g.desktopClient, kDesktopWritten, 0, 0);
    Message q;
    while (NextMessage(g.anchor, &q, {}, 0, 0)) Dispatch(g.anchor, &q);
    g.watch.Stop();
    if (watcher.joinable()) watcher.join();
    while (!g.windows.empty()) {
        DestroyWindow(g.windows.back()->frame);
        g.windows.pop_back();
    }
    DestroyQueue(mq);
    Terminate(g.anchor);
    return 0;
}
