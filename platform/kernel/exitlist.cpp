// The exit list.
//
// The routines run exactly once, last added first, whichever way the process ends:
// - return from main (or exit()): an atexit handler runs them;
// - ExitProcess from any thread: runs them, then ends the process with its code;
// - SIGTERM, SIGHUP, SIGINT: InitExitList blocks these in the calling thread, so every thread
//   started later has them blocked too, and one thread of ours takes them with sigwait(). It
//   starts a thread that runs the list with the signal reason and ends the process with 128 +
//   the signal number, and goes on taking signals meanwhile. Nothing runs in a signal handler,
//   so the routines may do anything an ordinary thread does.
//
// The first path that reaches the list runs it and ends the process; a second path arriving
// meanwhile (a signal while ExitProcess runs the list, say) waits for that end instead of
// running the routines again, except that a hang-up, or a second SIGTERM / SIGINT, ends the
// process at once, also when a signal started the list (a hang-up after the one that started
// it excepted: it is the same closed terminal): a routine waiting for a person who is gone must
// not keep it alive. A routine
// that itself calls ExitProcess ends the process at once.
// Threads other than the one running the list keep running until the process ends.
#include "platform/kernel/exitlist.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/kernel/usage.h"

namespace krn {

namespace {

constexpr std::size_t kMaxExitRoutines = 64;

enum class ListState { Idle, Running, Done };

struct ExitList {
    std::mutex mutex;
    std::vector<ExitRoutine> routines;   // in the order added
    ListState state = ListState::Idle;
    pthread_t runner{};                  // the thread running the list
    bool initialized = false;
};
ExitList& List() {
    static ExitList* list = new ExitList;   // never destroyed: used from atexit and other threads
    return *list;
}

void ExitSignals(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
}

// Runs the list unless another path has claimed it. Answers true when this call ran it (or
// the calling thread is the one running it already), false when another thread has it.
bool RunList(std::uint32_t reason) {
    ExitList& l = List();
    std::vector<ExitRoutine> routines;
    {
        std::lock_guard lock(l.mutex);
        if (l.state != ListState::Idle) return l.state == ListState::Running && pthread_equal(l.runner, pthread_self());
        l.state = ListState::Running;
        l.runner = pthread_self();
        routines = l.routines;
    }
    for (auto it = routines.rbegin(); it != routines.rend(); ++it) (*it)(reason);
    std::lock_guard lock(l.mutex);
    l.state = ListState::Done;
    return true;
}

bool ListBusy() {
    ExitList& l = List();
    std::lock_guard lock(l.mutex);
    return l.state != ListState::Idle;
}

[[noreturn]] void EndProcess(int code) {
    // _exit runs no atexit handler: what the kernel left for the drives' records goes in here.
    internal::DriveUsage::Settle(true);
    std::fflush(nullptr);
    ::_exit(code);
}

[[noreturn]] void WaitForEnd() {
    for (;;) ::pause();
}

void AtExit() {
    // Another thread already running the list ends the process itself; wait for that.
    if (!RunList(exitreason::Normal)) WaitForEnd();
}

// Runs the list for a signal and ends the process; on a thread of its own, so that the signal
// thread goes on taking signals while a routine works or waits.
void RunForSignal(int sig) {
    if (RunList(exitreason::Signal)) EndProcess(128 + sig);
    WaitForEnd();
}

void SignalThread() {
    sigset_t set;
    ExitSignals(set);
    int started = 0;          // the signal that started the list, 0 while none has
    bool askedOnce = false;   // a request arrived while another path ran the list
    for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0) continue;
        // A routine may be waiting for a person (a notice to confirm): a hang-up (the terminal
        // is gone) or a second request ends the process at once, whichever path runs the list.
        // A closed terminal hangs up more than once (the terminal, its multiplexer, the parent
        // passing it on): a hang-up after the hang-up that started the list is that same one.
        if (started != 0) {
            if (sig == SIGHUP && started == SIGHUP) continue;
            EndProcess(128 + sig);
        }
        if (ListBusy()) {
            if (sig == SIGHUP || askedOnce) EndProcess(128 + sig);
            askedOnce = true;   // a first request waits for the other path to end the process
            continue;
        }
        started = sig;
        try {
            std::thread(RunForSignal, sig).detach();
        } catch (...) {
            RunForSignal(sig);   // no thread to spare: run it here
        }
    }
}

}  // namespace

void InitExitList() {
    ExitList& l = List();
    std::lock_guard lock(l.mutex);
    if (l.initialized) return;
    l.initialized = true;
    sigset_t set;
    ExitSignals(set);
    sigset_t old;
    pthread_sigmask(SIG_BLOCK, &set, &old);
    try {
        std::thread(SignalThread).detach();
    } catch (...) {
        // Without the thread the signals keep their usual effect rather than being lost.
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
    }
    std::atexit(AtExit);
}

Rc AddExitRoutine(ExitRoutine routine) {
    if (!routine) return err::InvalidParameter;
    InitExitList();
    ExitList& l = List();
    std::lock_guard lock(l.mutex);
    if (std::find(l.routines.begin(), l.routines.end(), routine) != l.routines.end()) return err::Ok;
    if (l.routines.size() >= kMaxExitRoutines) return err::NotEnoughMemory;
    l.routines.push_back(routine);
    return err::Ok;
}

Rc RemoveExitRoutine(ExitRoutine routine) {
    ExitList& l = List();
    std::lock_guard lock(l.mutex);
    auto it = std::find(l.routines.begin(), l.routines.end(), routine);
    if (!routine || it == l.routines.end()) return err::InvalidParameter;
    l.routines.erase(it);
    return err::Ok;
}

void ExitProcess(std::uint32_t code) {
    if (!RunList(exitreason::Normal)) WaitForEnd();
    EndProcess(static_cast<int>(code & 0xFF));
}

}  // namespace krn
