// The scenario player: each step when the window threads are idle.
#include "platform/window/display/player.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/childenv.h"
#include "platform/kernel/machine.h"
#include "platform/window/display/display.h"
#include "platform/window/internal.h"

namespace gx::detail {

namespace {

// Plays a parsed scenario against the running program from a thread of its own. PlayAll takes the
// steps in order: it waits for idle, marks the step as begun and hands it to Play, which injects
// input, waits for a condition or checks the screen. A step that goes wrong ends in Fail, which
// prints the reason with the screen and exits the process. Helpers ending in L read the shared
// window state and run with its lock held. Stop, called as the program ends, meets the playing
// thread through atomic fields of Run.
constexpr int kFailCode = 3;

// Compares bytes, not characters. The casts matter because tolower is undefined for a negative
// char, which a byte of UTF-8 text can be.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// Writes the same five escapes that the scenario parser reads in a quoted text, so a text from a
// failure message can be pasted back into a step.
std::string Quote(const std::string& s) {
    std::string o = "\"";
    for (char c : s) {
        if (c == '\n') o += "\\n";
        else if (c == '\r') o += "\\r";
        else if (c == '\t') o += "\\t";
        else if (c == '"') o += "\\\"";
        else if (c == '\\') o += "\\\\";
        else o += c;
    }
    return o + "\"";
}

// Every queue that owns windows is waiting with nothing to do.
bool IdleL() {
    // A queue without live windows cannot hold up the scenario. With no owning queue at all the
    // answer is false, so the first step waits until the program has opened a window.
    State& s = S();
    bool any = false;
    for (auto& [hq, q] : s.queues) {
        bool owns = false;
        for (auto& [h, w] : s.windows)
            if (w->queue == q.get() && !w->destroying) {
                owns = true;
                break;
            }
        if (!owns) continue;
        any = true;
        if (!q->waiting || !q->posted.empty() || !q->sent.empty()) return false;
    }
    return any;
}

// Windows searched for a control: the active window's first, then every visible window from
// the top.
std::vector<WindowRec*> SearchOrderL() {
    std::vector<WindowRec*> out;
    std::vector<Window> tops;
    // The active window goes in first and is skipped below, so it is not searched twice. Children
    // are walked in reverse because the last one is topmost; a hidden window drops its whole
    // subtree.
    if (WindowRec* a = FindL(S().active)) tops.push_back(a->h);
    if (WindowRec* d = DesktopL())
        for (auto it = d->children.rbegin(); it != d->children.rend(); ++it)
            if (*it != S().active) tops.push_back(*it);
    std::function<void(WindowRec*)> walk = [&](WindowRec* w) {
        if (!w || !(w->style & style::Visible)) return;
        out.push_back(w);
        for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) walk(FindL(*it));
    };
    for (Window t : tops) walk(FindL(t));
    return out;
}

// A text is looked up in two passes, the first with exact case, the second without. A button "ok"
// in front therefore does not hide a button "OK" further back when the step says "OK". Within a
// pass the first hit in search order wins.
WindowRec* FindControlL(const Target& t) {
    auto order = SearchOrderL();
    for (WindowRec* w : order) {
        if (w->parent == kDesktop && !t.byId) continue;   // controls, not frames, by text
        if (t.byId) {
            if (w->id == t.id && w->parent != kDesktop) return w;
        } else if (StripMnemonic(w->text) == StripMnemonic(t.text) || w->text == t.text) {
            return w;
        }
    }
    if (!t.byId)
        for (WindowRec* w : order)
            if (w->parent != kDesktop && EqualNoCase(StripMnemonic(w->text), StripMnemonic(t.text))) return w;
    return nullptr;
}

// Looks at top-level windows only. Hidden ones do not count, so a wait for a window to be gone is
// also met when it is merely hidden.
WindowRec* FindTopL(const Target& t) {
    WindowRec* d = DesktopL();
    if (!d) return nullptr;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        WindowRec* w = FindL(*it);
        if (!w || !(w->style & style::Visible)) continue;
        if (t.byId ? w->id == t.id : (w->text == t.text || EqualNoCase(w->text, t.text))) return w;
    }
    return nullptr;
}

WindowRec* OpenMsgBoxL() {
    WindowRec* d = DesktopL();
    if (!d) return nullptr;
    for (auto it = d->children.rbegin(); it != d->children.rend(); ++it) {
        WindowRec* w = FindL(*it);
        if (w && (w->style & style::Visible) && w->frame && w->frame->msgbox) return w;
    }
    return nullptr;
}

std::string MsgBoxTextL(WindowRec* box) {
    for (Window c : box->children)
        if (WindowRec* w = FindL(c); w && w->id == 0x7F01) return w->text;
    return "";
}

std::string ControlTextL(WindowRec* w) {
    if (w->combo && w->combo->sel >= 0 && w->combo->sel < static_cast<int>(w->combo->items.size()))
        return w->combo->items[w->combo->sel];
    return w->text;
}

std::string Describe(const Target& t) { return t.byId ? "#" + std::to_string(t.id) : Quote(t.text); }

bool IsPicture(const std::string& path) {
    if (path.size() < 4) return false;
    std::string ext = path.substr(path.size() - 4);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

// The middle of the part of a window that shows inside its parents, screen pixels (origin at
// the bottom left); for a drop-down list, of its field.
void PixelCentreL(const WindowRec* w, int& x, int& y) {
    int x0, y0;
    ScreenOriginL(w, x0, y0);
    int x1 = x0 + w->width, y1 = y0 + w->height;
    if (w->cls && w->cls->kind == Kind::ComboBox) y0 = std::max(y0, y1 - kComboFieldHeight);
    // Each parent cuts the rectangle down: a control from x 10 to 110 in a parent from 0 to 60
    // keeps 10 to 60, centre 35. The edges could cross if nothing showed, so ClickAt first rejects
    // a control without visible cells.
    for (const WindowRec* p = FindL(w->parent); p && p->h != kDesktop; p = FindL(p->parent)) {
        int px, py;
        ScreenOriginL(p, px, py);
        x0 = std::max(x0, px);
        y0 = std::max(y0, py);
        x1 = std::min(x1, px + p->width);
        y1 = std::min(y1, py + p->height);
    }
    x = (x0 + x1) / 2;
    y = (y0 + y1) / 2;
}

}  // namespace

// Shared by the player object and the playing thread, which holds its own shared_ptr, so it
// outlives a destroyed ScenarioPlayer. The steps do not change after construction, so references
// into them stay valid.
struct ScenarioPlayer::Run {
    Run(Scenario sc, PictureWriter picture)
        : sc_(std::move(sc)), picture_(std::move(picture)), snapshotDir_(SnapshotDirectory()) {}
    // Raises the flag first, so PlayAll leaves its loop at the next check. With five steps and
    // next_ at 3, the step with index 3 never began and is reported. A step already begun, such as
    // the close that ends the program, does not count as missed.
    void Stop() {
        stopping_ = true;
        std::size_t next = next_.load();
        if (playing_ && next < sc_.steps.size()) {
            const Step& st = sc_.steps[next];
            Fail(st, "the program ended before this step");
        }
        if (playing_ && childStep_ >= 0 && krn::NextChildVariablesPending())
            Fail(sc_.steps[static_cast<std::size_t>(childStep_.load())], "no program was started after this step to play it");
    }
    void StopForSignal() { stopping_ = true; }

    // Does not return, so callers need no path after it. _exit does not flush stdio, hence both
    // streams are flushed by hand; buffered output of the program would be lost otherwise.
    [[noreturn]] void Fail(const Step& st, const std::string& why) {
        std::string msg = "scenario " + sc_.file + ":" + std::to_string(st.line) + ": " + st.source + "\n  " + why + "\n";
        std::string snap = Snapshot();
        std::fprintf(stderr, "%s--- screen ---\n%s", msg.c_str(), snap.c_str());
        std::fflush(stderr);
        std::fflush(stdout);
        ::_exit(kFailCode);
    }

    // A negative step limit means the step named none; zero is a real limit.
    int Limit(const Step& st) const { return st.timeoutMs >= 0 ? st.timeoutMs : sc_.timeoutMs; }

    // Waits until the program is idle and `pred` holds; answers false on the time limit.
    template <class Pred>
    bool WaitFor(int ms, Pred pred) {
        // The deadline is fixed once on the steady clock, so repeated wake-ups do not extend the
        // wait. pred runs under the state lock and only when the program is idle. A time-out still
        // gets one last look, as the state may have changed meanwhile.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        std::unique_lock lk(S().mu);
        for (;;) {
            if (IdleL() && pred()) return true;
            if (S().idle.wait_until(lk, deadline) == std::cv_status::timeout) return IdleL() && pred();
        }
    }

    void PlayAll() {
        for (std::size_t i = 0; i < sc_.steps.size() && !stopping_; ++i) {
            const Step& st = sc_.steps[i];
            if (!WaitFor(sc_.timeoutMs, [] { return true; }))
                Fail(st, "the program did not become idle within " + std::to_string(sc_.timeoutMs / 1000.0) + " s");
            // Set before Play because the step itself may end the program, and Stop must then see
            // it as begun.
            next_ = i + 1;
            Play(st);
        }
        if (stopping_) return;
        // The scenario is done; the program has this long to end on its own.
        std::this_thread::sleep_for(std::chrono::milliseconds(sc_.endTimeoutMs));
        // Tested again because Stop may have run during the sleep. Otherwise the failure needs a
        // step to name, so one is made up with the line of the last real step, or 0 without steps.
        if (stopping_) return;
        Step last;
        last.line = sc_.steps.empty() ? 0 : sc_.steps.back().line;
        last.source = "(end of scenario)";
        Fail(last, "the scenario is finished but the program is still running after " +
                       std::to_string(sc_.endTimeoutMs / 1000) + " s");
    }

    // The point is worked out under the lock, but failing and injecting happen only after it is
    // released.
    void ClickAt(const Step& st, bool dbl) {
        int x = 0, y = 0;
        std::string why;
        {
            std::lock_guard lk(S().mu);
            WindowRec* w = FindControlL(st.target);
            CellRect r;
            if (w) r = VisibleCellsL(w);
            if (!w)
                why = "no visible control " + Describe(st.target);
            else if (r.Empty())
                why = "control " + Describe(st.target) + " is not on the screen";
            else if (S().pixelScreen) {
                // The middle of what shows of its rectangle (a drop-down list's field).
                PixelCentreL(w, x, y);
            } else {
                // r1 is one past the last row: rows 4 to 6 (r0 4, r1 7) give 4 + 2 / 2 = 5. With
                // an even count the first of the two middle rows is taken.
                int row = r.r0 + (r.r1 - r.r0 - 1) / 2;
                if (w->cls && w->cls->kind == Kind::ComboBox) row = r.r0;
                CellCentre(r.c0, row, S().screenH, x, y);
            }
        }
        if (!why.empty()) Fail(st, why);
        InjectClick(x, y, false);
        if (dbl) {
            // The second click of a double click arrives as the double click itself.
            WaitFor(sc_.timeoutMs, [] { return true; });
            InjectClick(x, y, true);
        }
    }

    // The checks of an expectation, made under the lock; answers what is wrong, "" if nothing.
    std::string CheckL(const Step& st) {
        switch (st.kind) {
        case StepKind::Expect: {
            WindowRec* w = FindControlL(st.target);
            if (!w) return "no visible control " + Describe(st.target);
            std::string t = ControlTextL(w);
            bool ok = st.contains ? t.find(st.text) != std::string::npos : t == st.text;
            if (!ok)
                return "expected " + std::string(st.contains ? "a text containing " : "") + Quote(st.text) + ", found " +
                       Quote(t);
            return "";
        }
        case StepKind::ExpectMsgBox: {
            WindowRec* b = OpenMsgBoxL();
            if (!b) return "no message box is open";
            std::string t = MsgBoxTextL(b);
            bool ok = st.contains ? t.find(st.text) != std::string::npos : t == st.text;
            if (!ok) return "expected the message box to say " + Quote(st.text) + ", it says " + Quote(t);
            return "";
        }
        case StepKind::ExpectCheck: {
            WindowRec* w = FindControlL(st.target);
            if (!w || !w->cls || w->cls->kind != Kind::Button) return "no visible check box " + Describe(st.target);
            if (w->checked != st.state) return std::string("the check box is ") + (w->checked ? "checked" : "not checked");
            return "";
        }
        case StepKind::ExpectItem: {
            WindowRec* a = FindL(S().active);
            WindowRec* m = a ? FindL(WindowFromIDL(a->h, frameid::Menu)) : nullptr;
            // A dialog without a menu falls back to the menu of the window that owns it. Narrowing
            // the number to 16 bits below loses nothing, since the parser accepts at most 65535.
            if (a && !m && a->owner) m = FindL(WindowFromIDL(TopLevelL(a->owner), frameid::Menu));
            if (!m) return "the active window has no menu";
            MenuEntry* it = FindMenuItem(m->menu->items, static_cast<std::uint16_t>(st.target.id), true);
            if (!it) return "the menu has no item " + Describe(st.target);
            bool enabled = !(it->attr & itemattr::Disabled);
            if (enabled != st.state) return std::string("the menu item is ") + (enabled ? "enabled" : "disabled");
            return "";
        }
        default: return "";
        }
    }

    // Cases that are finished return directly; the others leave a reason in why, and the test at
    // the end turns a non-empty one into a failure. By then the locks taken inside the cases are
    // released.
    void Play(const Step& st) {
        std::string why;
        switch (st.kind) {
        case StepKind::Key: InjectKey(st.vkey, st.ch, st.flags); return;
        case StepKind::Type:
            // The wait before each character gives the program time to handle the one before. A
            // space goes out as virtual key and character at once.
            for (char32_t c : FromUtf8(st.text)) {
                WaitFor(sc_.timeoutMs, [] { return true; });
                InjectKey(c == U' ' ? key::Space : 0, c,
                          static_cast<std::uint16_t>(keyflag::Char | (c == U' ' ? keyflag::VirtualKey : 0)));
            }
            return;
        case StepKind::Click: ClickAt(st, false); return;
        case StepKind::DblClick: ClickAt(st, true); return;
        case StepKind::Menu: {
            Window frame;
            {
                std::lock_guard lk(S().mu);
                frame = FindL(S().active) ? S().active : Window{};
            }
            why = frame ? ChooseMenuPath(frame, st.path) : "no active window to choose a menu item in";
            break;
        }
        case StepKind::Pick: {
            Window h{};
            {
                std::lock_guard lk(S().mu);
                WindowRec* w = FindControlL(st.target);
                if (w && w->combo) h = w->h;
            }
            why = h ? PickComboEntry(h, st.text) : "no visible drop-down list " + Describe(st.target);
            break;
        }
        case StepKind::Insert:
        case StepKind::Eject: {
            krn::Rc rc = krn::InsertMedium(st.drive, st.kind == StepKind::Insert ? st.text : "");
            if (rc != 0) {
                why = std::string("the drive or medium is unknown (") + krn::ErrorName(rc) + ")";
                break;
            }
            std::lock_guard lk(S().mu);
            ChangedL();
            return;
        }
        case StepKind::WaitWindow:
            if (!WaitFor(Limit(st), [&] { return FindTopL(st.target) != nullptr; }))
                why = "no window " + Describe(st.target) + " appeared within " + Seconds(st);
            break;
        case StepKind::WaitGone:
            if (!WaitFor(Limit(st), [&] { return FindTopL(st.target) == nullptr; }))
                why = "window " + Describe(st.target) + " was still open after " + Seconds(st);
            break;
        case StepKind::WaitText: {
            // Keeps the text from the last idle look for the failure message. The placeholder
            // survives if the control was never found, and is then printed without quotes.
            std::string seen = "(no such control)";
            bool ok = WaitFor(Limit(st), [&] {
                WindowRec* w = FindControlL(st.target);
                if (!w) return false;
                seen = ControlTextL(w);
                return st.contains ? seen.find(st.text) != std::string::npos : seen == st.text;
            });
            if (!ok)
                why = "control " + Describe(st.target) + " did not show " + Quote(st.text) + " within " + Seconds(st) +
                      " (it shows " + (seen == "(no such control)" ? seen : Quote(seen)) + ")";
            break;
        }
        case StepKind::WaitMsgBox:
            if (!WaitFor(Limit(st), [] { return OpenMsgBoxL() != nullptr; }))
                why = "no message box appeared within " + Seconds(st);
            break;
        case StepKind::Expect:
        case StepKind::ExpectMsgBox:
        case StepKind::ExpectCheck:
        case StepKind::ExpectItem: {
            std::lock_guard lk(S().mu);
            why = CheckL(st);
            break;
        }
        case StepKind::ChildScenario:
            if (!krn::SetNextChildVariable("VYR_SCENARIO", st.text)) {
                why = "the scenario of the step before (line " +
                      std::to_string(sc_.steps[static_cast<std::size_t>(childStep_.load())].line) +
                      ") has not gone to a program yet";
                break;
            }
            // The index comes from the address, so st has to be a reference into sc_.steps, as
            // PlayAll passes it; a copy would not do. The step at data() + 3 gives 3.
            childStep_ = static_cast<int>(&st - sc_.steps.data());
            return;
        case StepKind::Snapshot: {
            const std::string path = SnapshotPath(st.text, snapshotDir_);
            // The file name chooses the format. AlarmLine is not called for a picture, so alarms
            // sounded before one are still named by the next text snapshot.
            if (IsPicture(path)) {
                why = picture_ ? picture_(path) : "this display shows no pixels: a .png snapshot needs VYR_DISPLAY=window";
            } else if (krn::host::ReplaceFile(path, Snapshot() + AlarmLine()) != 0) {
                why = "cannot write " + path;
            }
            break;
        }
        case StepKind::Close: {
            Window h{};
            {
                std::lock_guard lk(S().mu);
                // Only the handle leaves the lock, not the record. The close command is posted, so
                // the step ends without waiting for the window to go.
                if (WindowRec* w = FindTopL(st.target)) h = w->h;
            }
            if (!h) why = "no window " + Describe(st.target);
            else Post(h, msg::SystemCommand, syscmd::Close, MakeParam(source::Other, 0));
            break;
        }
        }
        if (!why.empty()) Fail(st, why);
    }

    // The state line of the alarms sounded since the previous snapshot ("alarms: warning error"),
    // none when there were none: a snapshot shows which alarms led to its screen.
    std::string AlarmLine() {
        std::lock_guard lk(S().mu);
        const std::vector<std::uint32_t>& all = S().alarms;
        std::string line;
        // Starts after the alarms already named: with two shown and a third of kind Note, the line
        // is "alarms: note".
        for (std::size_t i = alarmsShown_; i < all.size(); ++i)
            line += all[i] == alarm::Warning ? " warning" : all[i] == alarm::Note ? " note" : " error";
        alarmsShown_ = all.size();
        return line.empty() ? line : "alarms:" + line + "\n";
    }

    std::string Seconds(const Step& st) const {
        std::ostringstream o;
        o << Limit(st) / 1000.0 << " s";
        return o.str();
    }

    Scenario sc_;
    PictureWriter picture_;
    std::string snapshotDir_;
    bool playing_ = false;
    std::atomic<int> childStep_{-1};   // the last child-scenario step played
    std::atomic<bool> stopping_{false};
    // Index of the first step not yet begun; equals the number of steps once the last has started.
    std::atomic<std::size_t> next_{0};
    std::size_t alarmsShown_ = 0;   // alarms named by the snapshots so far (the scenario's thread alone)
};


std::string SnapshotDirectory() {
    const char* dir = std::getenv("VYR_SNAPSHOT_DIR");
    const std::string given = dir && *dir ? dir : ".";
    std::error_code ec;
    // Normalizing "." in /home/app gives "/home/app/", so trailing slashes are stripped below,
    // because SnapshotPath adds its own; the size test keeps the root "/". If the path cannot be
    // made absolute, it goes back as given.
    std::string full = std::filesystem::absolute(given, ec).lexically_normal().string();
    if (ec) return given;
    while (full.size() > 1 && full.back() == '/') full.pop_back();
    return full;
}

bool LoadScenario(const std::string& scenarioFile, Scenario& sc, std::string& error) {
    // No file name is a success that leaves sc untouched; with its file name still empty,
    // ScenarioPlayer starts no thread.
    return scenarioFile.empty() || LoadScenarioTree(scenarioFile, SnapshotDirectory(), sc, error);
}

ScenarioPlayer::ScenarioPlayer(Scenario sc, PictureWriter picture)
    : run_(std::make_shared<Run>(std::move(sc), std::move(picture))) {
    if (!run_->sc_.file.empty()) {
        playing_ = true;
        run_->playing_ = true;
        // The programs this one starts do not play its scenario: a child-scenario step names
        // theirs. They learn which scenario drives their parent, and write their snapshots
        // where it writes its own.
        krn::SetChildVariable("VYR_SCENARIO", std::nullopt);
        krn::SetChildVariable("VYR_PARENT_SCENARIO", run_->sc_.file);
        krn::SetChildVariable("VYR_SNAPSHOT_DIR", run_->snapshotDir_);
        // Started after the child variables are set, because the first steps may already make the
        // program start a child. Nothing joins the thread; its copy of run_ keeps the state alive.
        std::thread([run = run_] { run->PlayAll(); }).detach();
    }
}

void ScenarioPlayer::Stop() { run_->Stop(); }
void ScenarioPlayer::StopForSignal() { run_->StopForSignal(); }

}  // namespace gx::detail
