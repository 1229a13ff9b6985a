// Anchors, message queues, posting and sending, hooks and timers.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/exitlist.h"
#include "platform/kernel/machine.h"
#include "platform/window/display/display.h"
#include "platform/window/internal.h"

namespace gx {
namespace detail {

State& S() {
    static State* s = new State;   // never destroyed: used by threads until the process ends
    return *s;
}

WindowRec* FindL(Window h) {
    if (!h) return nullptr;
    auto& w = S().windows;
    auto it = w.find(h);
    if (it == w.end() || it->second->destroying) return nullptr;
    return it->second.get();
}

WindowRec* DesktopL() { return FindL(kDesktop); }

std::shared_ptr<QueueRec> CurrentQueueRefL() {
    auto& m = S().byThread;
    auto it = m.find(std::this_thread::get_id());
    return it == m.end() ? nullptr : it->second;
}

QueueRec* CurrentQueueL() { return CurrentQueueRefL().get(); }

void ChangedL() {
    State& s = S();
    ++s.generation;
    s.idle.notify_all();
    if (s.display) s.display->Changed();
}

Window TopLevelL(Window h) {
    WindowRec* w = FindL(h);
    while (w && w->parent != kDesktop) w = FindL(w->parent);
    return w ? w->h : Window{};
}

bool VisibleL(const WindowRec* w) {
    while (w && w->h != kDesktop) {
        if (!(w->style & style::Visible)) return false;
        w = FindL(w->parent);
    }
    return w != nullptr;
}

bool EnabledL(const WindowRec* w) {
    while (w && w->h != kDesktop) {
        if (w->style & style::Disabled) return false;
        w = FindL(w->parent);
    }
    return w != nullptr;
}

bool IsDescendantL(Window h, Window ancestor) {
    for (WindowRec* w = FindL(h); w; w = FindL(w->parent)) {
        if (w->h == ancestor) return true;
        if (w->h == kDesktop) break;
    }
    return false;
}

std::uint32_t NowMs() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now() - S().start).count());
}

namespace {

thread_local Anchor tlsHab{};

// Destroys the thread's queue when the thread ends, so that senders never wait for a thread
// that is gone.
struct QueueGuard {
    Queue h{};
    ~QueueGuard() {
        if (h) DestroyQueue(h);
    }
};
thread_local QueueGuard tlsQueueGuard;

void DisplayExitRoutine(std::uint32_t reason) {
    std::unique_ptr<Display> d;
    {
        std::lock_guard lk(S().mu);
        d = std::move(S().display);
    }
    if (d) {
        if (reason == krn::exitreason::Signal)
            d->StopForSignal();
        else
            d->Stop();
    }
    // The process is ending: threads of the driver may still look at it, so it stays, kept
    // where it can still be reached.
    static Display* retired = nullptr;
    retired = d.release();
    (void)retired;
}

}  // namespace

std::string WhyNotHeadless(std::string_view programName, std::string_view askedDisplay, std::string_view scenario,
                           std::string_view parentScenario) {
    const std::string name(programName);
    if (!scenario.empty()) return "";
    if (!parentScenario.empty())
        return name + ": started by a program that the scenario " + std::string(parentScenario) +
               " drives, and no scenario was named for it (a child-scenario step does): nobody would press its "
               "keys, so it ends";
    if (askedDisplay == "headless") return "";
    return name + ": no terminal to show its windows on and no scenario to drive it: run it in a terminal, or give it "
                  "VYR_SCENARIO=FILE";
}

namespace {

std::atomic<int> displayStarts{0};

void StartDisplay() {
    ++displayStarts;
    // Signals are taken by the kernel's signal thread; our display threads start after this,
    // so they inherit the blocked mask and the terminal is always given back.
    krn::InitExitList();
    const char* env = std::getenv("VYR_DISPLAY");
    const char* scenario = std::getenv("VYR_SCENARIO");
    const std::string asked = env ? env : "";
    std::string which = asked.empty() ? (::isatty(1) && ::isatty(0) ? "terminal" : "headless") : asked;
    const std::string name = krn::RunningProgramName();
    std::string error;
    std::unique_ptr<Display> d;
    if (which == "terminal") {
        d = StartTerminalDisplay(error);
        if (!d) {
            std::fprintf(stderr, "%s: terminal display not available (%s); running headless\n", name.c_str(),
                         error.c_str());
        }
    } else if (which == "window") {
        d = StartPixelDisplay(scenario ? scenario : "", error);
        if (!d) {
            // Asked for a window and none can be had: said in one line, as without a terminal.
            std::fprintf(stderr, "%s: cannot open a window: %s\n", name.c_str(), error.c_str());
            std::fflush(stderr);
            std::_Exit(2);
        }
    } else if (which != "headless") {
        std::fprintf(stderr, "%s: unknown VYR_DISPLAY \"%s\"; running headless\n", name.c_str(), which.c_str());
    }
    if (!d) {
        const char* parentScenario = std::getenv("VYR_PARENT_SCENARIO");
        const std::string why = WhyNotHeadless(name, asked, scenario ? scenario : "", parentScenario ? parentScenario : "");
        if (!why.empty()) {
            // Nobody would ever press a key: the program would wait for ever without a word.
            std::fprintf(stderr, "%s\n", why.c_str());
            std::fflush(stderr);
            std::_Exit(2);
        }
        d = StartHeadlessDisplay(scenario ? scenario : "", error);
        if (!d) {
            std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
            std::fflush(stderr);
            std::_Exit(2);
        }
    }
    {
        std::lock_guard lk(S().mu);
        S().display = std::move(d);
    }
    krn::AddExitRoutine(DisplayExitRoutine);
}

// The first Initialize of the process starts the display; threads initializing at the same
// time wait until it runs.
void StartDisplayOnce() {
    static std::once_flag once;
    std::call_once(once, StartDisplay);
}

}  // namespace

int DisplayStartsForTests() { return displayStarts.load(); }

namespace {

bool Matches(const Message& q, Window filter, MessageId first, MessageId last) {
    if (filter && q.window != filter && !IsDescendantL(q.window, filter)) return false;
    if (first == 0 && last == 0) return true;
    return q.id >= first && q.id <= last;
}

// Handles one message sent from another thread, if any; the lock is released meanwhile. The
// caller holds `q`, so the record outlives a handler that destroys the queue.
bool HandleOneSent(std::unique_lock<std::mutex>& lk, const std::shared_ptr<QueueRec>& q) {
    if (q->sent.empty()) return false;
    SentMsg* s = q->sent.front();
    q->sent.pop_front();
    lk.unlock();
    Reply r = s->call ? s->call() : CallProc(s->window, s->id, s->param1, s->param2);
    lk.lock();
    s->result = r;
    s->done = true;
    if (s->wake) s->wake->notify_all();
    return true;
}

// Completes every message waiting in a queue that goes away.
void AbandonSentL(QueueRec* q) {
    for (SentMsg* s : q->sent) {
        s->result = 0;
        s->done = true;
        if (s->wake) s->wake->notify_all();
    }
    q->sent.clear();
}

Window FindInvalidL(QueueRec* q, Window filter) {
    for (auto& [h, w] : S().windows) {
        if (w->queue == q && w->invalid && !w->destroying && (!filter || IsDescendantL(h, filter)) &&
            VisibleL(w.get()))
            return h;
    }
    return {};
}

bool RunHooks(const std::shared_ptr<QueueRec>& q, Message* m) {
    std::vector<InputHook> hooks;
    {
        std::lock_guard lk(S().mu);
        if (S().queues.find(q->h) == S().queues.end()) return false;
        hooks = q->hooks;
    }
    Anchor anchor = tlsHab;
    for (auto it = hooks.rbegin(); it != hooks.rend(); ++it)
        if ((*it)(anchor, m, 0) == 1) return true;
    return false;
}

// The common body of NextMessage and PollMessage.
bool TakeMessage(Message* out, Window filter, MessageId first, MessageId last, bool wait, bool remove) {
    std::unique_lock lk(S().mu);
    std::shared_ptr<QueueRec> q = CurrentQueueRefL();
    if (!q) {
        if (out) *out = Message{};
        return false;
    }
    // A handler may destroy the queue; the loop then ends as for a thread without one.
    auto gone = [&] { return CurrentQueueL() != q.get(); };
    for (;;) {
        if (HandleOneSent(lk, q)) {
            if (gone()) return false;
            continue;
        }
        auto it = std::find_if(q->posted.begin(), q->posted.end(),
                               [&](const Posted& p) { return Matches(p.q, filter, first, last); });
        if (it != q->posted.end()) {
            Posted p = *it;
            if (p.keyInput) {
                // Keys find their window when they are taken, so that type-ahead follows the
                // focus as earlier keys move it.
                Window t = KeyTargetL();
                WindowRec* tw = FindL(t);
                if (!tw || tw->queue != q.get()) {
                    q->posted.erase(it);
                    continue;
                }
                p.q.window = t;
                if (!remove) {
                    *out = p.q;
                    return true;
                }
            }
            if (!remove) {
                *out = p.q;
                return true;
            }
            q->posted.erase(it);
            lk.unlock();
            if (!p.skipHook && RunHooks(q, &p.q)) {
                lk.lock();
                if (gone()) return false;
                continue;
            }
            TranslateAccel(&p.q);
            *out = p.q;
            return true;
        }
        // Paint comes when nothing is posted: windows that need it are marked, not queued.
        if (Window pw = FindInvalidL(q.get(), filter); pw && ((first == 0 && last == 0) || (msg::Paint >= first && msg::Paint <= last))) {
            *out = Message{pw, msg::Paint, 0, 0, NowMs(), {}};
            if (remove) FindL(pw)->invalid = false;
            return true;
        }
        auto now = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point next = std::chrono::steady_clock::time_point::max();
        for (Timer& t : S().timers) {
            WindowRec* w = FindL(t.window);
            if (!w || w->queue != q.get()) continue;
            if (filter && !IsDescendantL(t.window, filter)) continue;
            if (t.due <= now) {
                *out = Message{t.window, msg::Timer, t.id, 0, NowMs(), {}};
                if (remove) t.due = now + std::chrono::milliseconds(t.ms);
                return true;
            }
            next = std::min(next, t.due);
        }
        if (!wait) return false;
        q->waiting = true;
        S().idle.notify_all();
        if (next == std::chrono::steady_clock::time_point::max())
            q->cv.wait(lk);
        else
            q->cv.wait_until(lk, next);
        q->waiting = false;
        if (gone()) return false;
    }
}

// Hands `s` to the queue of another thread and waits until it has been handled there (or
// that queue went away). Messages sent to this thread meanwhile are handled, so that two
// threads sending to each other never lock up. This thread's own queue may be destroyed by
// one of them: the record stays alive until the wait is over, so the answer still finds the
// signal it waits on.
Reply SendToOtherThread(std::unique_lock<std::mutex>& lk, QueueRec* target, SentMsg& s) {
    std::shared_ptr<QueueRec> me = CurrentQueueRefL();
    std::condition_variable own;
    s.wake = me ? &me->cv : &own;
    target->sent.push_back(&s);
    target->cv.notify_all();
    while (!s.done) {
        if (me && HandleOneSent(lk, me)) continue;
        s.wake->wait(lk);
    }
    return s.result;
}

// Whether a window's messages are handled by the calling thread (or by nobody, for a window
// without a queue): then a send calls its procedure directly.
bool HandledHereL(const WindowRec* w) {
    return !w->queue || w->queue->tid == std::this_thread::get_id();
}

}  // namespace

Reply CallProc(Window h, MessageId m, Param param1, Param param2) {
    WindowProc proc = nullptr;
    {
        std::lock_guard lk(S().mu);
        WindowRec* w = FindL(h);
        if (!w) return 0;
        proc = w->proc;
    }
    return proc ? proc(h, m, param1, param2) : 0;
}

Reply RunOnOwner(Window h, std::function<Reply()> fn) {
    std::unique_lock lk(S().mu);
    WindowRec* w = FindL(h);
    if (!w) return 0;
    if (HandledHereL(w)) {
        lk.unlock();
        return fn();
    }
    SentMsg s;
    s.window = h;
    s.call = std::move(fn);
    return SendToOtherThread(lk, w->queue, s);
}

Window KeyTargetL() {
    State& s = S();
    Window target{};
    if (FindL(s.menuTrack))
        target = s.menuTrack;
    else if (FindL(s.capture))
        target = s.capture;
    else if (FindL(s.focus))
        target = s.focus;
    else if (FindL(s.active))
        target = s.active;
    WindowRec* top = FindL(TopLevelL(target));
    if (top && (top->style & style::Disabled)) return {};
    return target;
}

bool PostInputL(Window h, MessageId m, Param param1, Param param2) {
    WindowRec* w = FindL(h);
    if (!w || !w->queue) return false;
    Posted p;
    p.q = Message{h, m, param1, param2, NowMs(), {}};
    w->queue->posted.push_back(p);
    w->queue->cv.notify_all();
    return true;
}

}  // namespace detail

using namespace detail;

Anchor Initialize(std::uint32_t) {
    StartDisplayOnce();
    std::lock_guard lk(S().mu);
    if (!tlsHab) tlsHab = Anchor{S().nextAnchor++};
    if (!DesktopL()) RegisterBuiltinClassesL();
    return tlsHab;
}

bool Terminate(Anchor anchor) {
    if (!anchor || anchor != tlsHab) return false;
    tlsHab = {};
    return true;
}

Queue CreateQueue(Anchor anchor, std::int32_t) {
    if (!anchor) return {};
    std::lock_guard lk(S().mu);
    if (!DesktopL()) RegisterBuiltinClassesL();
    if (QueueRec* q = CurrentQueueL()) return q->h;
    auto q = std::make_shared<QueueRec>();
    q->h = Queue{S().nextQueue++};
    q->tid = std::this_thread::get_id();
    QueueRec* raw = q.get();
    S().byThread[raw->tid] = q;
    S().queues[q->h] = std::move(q);
    tlsQueueGuard.h = raw->h;
    return raw->h;
}

bool DestroyQueue(Queue queue) {
    std::vector<Window> mine;
    {
        std::lock_guard lk(S().mu);
        auto it = S().queues.find(queue);
        if (it == S().queues.end()) return false;
        if (it->second->tid != std::this_thread::get_id()) return false;
        for (auto& [h, w] : S().windows)
            if (w->queue == it->second.get() && w->parent == kDesktop) mine.push_back(h);
    }
    for (Window h : mine) DestroyWindow(h);
    std::lock_guard lk(S().mu);
    auto it = S().queues.find(queue);
    if (it == S().queues.end()) return false;
    QueueRec* q = it->second.get();
    // Windows still left (children whose parents are not ours) lose their queue.
    for (auto& [h, w] : S().windows)
        if (w->queue == q) w->queue = nullptr;
    AbandonSentL(q);
    S().byThread.erase(q->tid);
    S().queues.erase(it);
    if (tlsQueueGuard.h == queue) tlsQueueGuard.h = {};
    S().idle.notify_all();
    return true;
}

Queue CurrentQueue() {
    std::lock_guard lk(S().mu);
    QueueRec* q = CurrentQueueL();
    return q ? q->h : Queue{};
}

bool NextMessage(Anchor, Message* message, Window filter, MessageId first, MessageId last) {
    if (!message) return false;
    if (!TakeMessage(message, filter, first, last, true, true)) {
        *message = Message{{}, msg::Quit, 0, 0, NowMs(), {}};
        return false;
    }
    return message->id != msg::Quit;
}

bool PollMessage(Anchor, Message* message, Window filter, MessageId first, MessageId last, bool remove) {
    if (!message) return false;
    return TakeMessage(message, filter, first, last, false, remove);
}

Reply Dispatch(Anchor, Message* q) {
    if (!q || !q->window) return 0;
    return CallProc(q->window, q->id, q->param1, q->param2);
}

bool Post(Window window, MessageId m, Param param1, Param param2) {
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w || !w->queue) return false;
    Posted p;
    p.q = Message{window, m, param1, param2, NowMs(), {}};
    w->queue->posted.push_back(p);
    w->queue->cv.notify_all();
    return true;
}

bool PostToQueue(Queue queue, MessageId m, Param param1, Param param2) {
    std::lock_guard lk(S().mu);
    auto it = S().queues.find(queue);
    if (it == S().queues.end()) return false;
    Posted p;
    p.q = Message{{}, m, param1, param2, NowMs(), {}};
    it->second->posted.push_back(p);
    it->second->cv.notify_all();
    return true;
}

Reply Send(Window window, MessageId m, Param param1, Param param2) {
    std::unique_lock lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w) return 0;
    if (HandledHereL(w)) {
        WindowProc proc = w->proc;
        lk.unlock();
        return proc ? proc(window, m, param1, param2) : 0;
    }
    SentMsg s;
    s.window = window;
    s.id = m;
    s.param1 = param1;
    s.param2 = param2;
    return SendToOtherThread(lk, w->queue, s);
}

// The queue `queue`, or the calling thread's own for 0; nullptr when there is none.
static QueueRec* QueueOrCurrentL(Queue queue) {
    if (!queue) return CurrentQueueL();
    auto it = S().queues.find(queue);
    return it == S().queues.end() ? nullptr : it->second.get();
}

bool AddHook(Anchor, Queue queue, std::uint32_t type, InputHook hook) {
    if (type != hook::Input || !hook) return false;
    std::lock_guard lk(S().mu);
    QueueRec* q = QueueOrCurrentL(queue);
    if (!q) return false;
    q->hooks.push_back(hook);
    return true;
}

bool RemoveHook(Anchor, Queue queue, std::uint32_t type, InputHook hook) {
    if (type != hook::Input) return false;
    std::lock_guard lk(S().mu);
    QueueRec* q = QueueOrCurrentL(queue);
    if (!q) return false;
    auto it = std::find(q->hooks.begin(), q->hooks.end(), hook);
    if (it == q->hooks.end()) return false;
    q->hooks.erase(it);
    return true;
}

void SetHelpHook(Anchor, HelpHook hook) {
    std::lock_guard lk(S().mu);
    S().helpHook = hook;
}

bool StartTimer(Anchor, Window window, std::uint32_t id, std::uint32_t ms) {
    if (ms == 0) ms = 1;
    std::lock_guard lk(S().mu);
    WindowRec* w = FindL(window);
    if (!w || !w->queue) return false;
    auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (Timer& t : S().timers)
        if (t.window == window && t.id == id) {
            t.ms = ms;
            t.due = due;
            w->queue->cv.notify_all();
            return true;
        }
    S().timers.push_back(Timer{window, id, ms, due});
    w->queue->cv.notify_all();
    return true;
}

void SuggestScreenSize(std::int32_t width, std::int32_t height) {
    std::lock_guard lk(S().mu);
    S().suggestedW = std::max<std::int32_t>(0, width);
    S().suggestedH = std::max<std::int32_t>(0, height);
    ChangedL();
}

void SetMediumRequest(char drive, const char* what) {
    std::lock_guard lk(S().mu);
    S().requestDrive = what && *what ? static_cast<char>(std::toupper(static_cast<unsigned char>(drive))) : 0;
    S().requestWhat = what && *what ? what : "";
    ChangedL();
}

void SuggestedScreenSize(std::int32_t& width, std::int32_t& height) {
    std::lock_guard lk(S().mu);
    width = S().suggestedW;
    height = S().suggestedH;
}

bool LendDisplay() {
    Display* d;
    {
        std::lock_guard lk(S().mu);
        d = S().display.get();
    }
    return d && d->Lend();
}

void TakeBackDisplay() {
    Display* d;
    {
        std::lock_guard lk(S().mu);
        d = S().display.get();
    }
    if (d) d->TakeBack();
}

const char* DisplayName() {
    std::lock_guard lk(S().mu);
    return S().display ? S().display->Name() : "none";
}

void ResetForTests() {
    std::unique_lock lk(S().mu);
    State& s = S();
    for (auto& [h, q] : s.queues) AbandonSentL(q.get());
    s.windows.clear();
    s.classes.clear();
    s.queues.clear();
    s.byThread.clear();
    s.focus = s.active = s.capture = s.menuTrack = s.comboOpen = {};
    s.timers.clear();
    s.accels.clear();
    s.switches.clear();
    s.alarms.clear();
    s.helpHook = nullptr;
    s.suggestedW = s.suggestedH = 0;
    s.requestDrive = 0;
    s.requestWhat.clear();
    s.cascade = 0;
    s.nextWindow = 0x100;
    tlsQueueGuard.h = {};
    RegisterBuiltinClassesL();
    ChangedL();
}

}  // namespace gx
