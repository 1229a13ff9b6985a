// Threads and event semaphores.
//
// Threads are host threads with the stack size asked for. Their ids are small numbers of our
// own (the main thread is 1); CreateThread's threads are kept in a table until WaitThread joins
// them. Event semaphores live in a table of handles that are never reused while the process
// runs, so a stale handle answers InvalidHandle instead of reaching another semaphore.
#include "platform/kernel/threads.h"

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace krn {

namespace {

// The kernel's services run on the calling thread's stack, which a program sizes for its own
// code only; every thread therefore gets this much on top of the size it asks for.
constexpr std::size_t kServiceStackReserve = 512 * 1024;

std::atomic<Tid> g_nextTid{2};
thread_local Tid t_tid = 0;

struct ThreadTable {
    std::mutex mutex;
    std::map<Tid, pthread_t> threads;   // made by CreateThread, not yet joined
};
ThreadTable& Threads() {
    static ThreadTable t;
    return t;
}

struct ThreadStart {
    ThreadFunction fn;
    void* argument;
    Tid tid;
};

void* ThreadMain(void* p) {
    std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(p));
    t_tid = start->tid;
    start->fn(start->argument);
    return nullptr;
}

// The signals the exit list takes on its own thread: no other thread may receive them.
void ExitSignals(sigset_t& set) {
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigaddset(&set, SIGINT);
}

struct EventSem {
    std::mutex mutex;
    std::condition_variable changed;
    bool posted = false;
    bool closed = false;
    std::uint32_t postCount = 0;    // posts since the last reset
    std::uint64_t generation = 0;   // grows with every post, so waiters see a post-and-reset
    std::uint32_t waiting = 0;      // threads inside WaitEventSem
};

constexpr std::size_t kMaxEventSems = 65535;

struct SemTable {
    std::mutex mutex;
    std::map<HEv, std::shared_ptr<EventSem>> sems;
    HEv next = 1;
};
SemTable& Sems() {
    static SemTable t;
    return t;
}

std::shared_ptr<EventSem> FindSem(HEv h) {
    SemTable& t = Sems();
    std::lock_guard lock(t.mutex);
    auto it = t.sems.find(h);
    return it == t.sems.end() ? nullptr : it->second;
}

}  // namespace

Rc CreateThread(ThreadFunction fn, void* argument, std::uint32_t stackSize, Tid& tid) {
    if (!fn) return err::InvalidParameter;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return err::NotEnoughMemory;
    struct AttrGuard {
        pthread_attr_t* a;
        ~AttrGuard() { pthread_attr_destroy(a); }
    } attrGuard{&attr};
    if (stackSize != 0) {
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        std::size_t size = static_cast<std::size_t>(stackSize) + kServiceStackReserve;
        size = (size + page - 1) / page * page;
        if (pthread_attr_setstacksize(&attr, size) != 0) return err::InvalidParameter;
    }

    auto start = std::make_unique<ThreadStart>(ThreadStart{fn, argument, g_nextTid.fetch_add(1)});
    const Tid newTid = start->tid;

    // The new thread starts with the exit signals blocked whatever the caller's mask is, so
    // that they always reach the exit list's own thread.
    sigset_t block, old;
    ExitSignals(block);
    pthread_sigmask(SIG_BLOCK, &block, &old);
    pthread_t thread;
    ThreadTable& t = Threads();
    std::unique_lock lock(t.mutex);
    int e = pthread_create(&thread, &attr, ThreadMain, start.get());
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    if (e != 0) return e == EAGAIN ? err::NotEnoughMemory : err::InvalidParameter;
    start.release();   // the thread owns it now
    t.threads.emplace(newTid, thread);
    tid = newTid;
    return err::Ok;
}

Rc WaitThread(Tid tid) {
    if (tid == CurrentThread()) return err::InvalidParameter;
    pthread_t thread;
    {
        ThreadTable& t = Threads();
        std::lock_guard lock(t.mutex);
        auto it = t.threads.find(tid);
        if (it == t.threads.end()) return err::InvalidParameter;
        thread = it->second;
        t.threads.erase(it);   // one waiter only: a second WaitThread answers InvalidParameter
    }
    return pthread_join(thread, nullptr) == 0 ? err::Ok : err::InvalidParameter;
}

Tid CurrentThread() {
    if (t_tid == 0) t_tid = ::syscall(SYS_gettid) == ::getpid() ? 1 : g_nextTid.fetch_add(1);
    return t_tid;
}

void SleepMs(std::uint32_t ms) {
    if (ms == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

Rc CreateEventSem(HEv& sem, bool posted) {
    auto s = std::make_shared<EventSem>();
    s->posted = posted;
    SemTable& t = Sems();
    std::lock_guard lock(t.mutex);
    if (t.sems.size() >= kMaxEventSems || t.next == INT32_MAX) return err::TooManySemaphores;
    sem = t.next++;
    t.sems.emplace(sem, std::move(s));
    return err::Ok;
}

Rc CloseEventSem(HEv h) {
    std::shared_ptr<EventSem> s;
    {
        SemTable& t = Sems();
        std::lock_guard lock(t.mutex);
        auto it = t.sems.find(h);
        if (it == t.sems.end()) return err::InvalidHandle;
        s = std::move(it->second);
        t.sems.erase(it);
    }
    // Threads still waiting are released and answer InvalidHandle.
    std::lock_guard lock(s->mutex);
    s->closed = true;
    s->changed.notify_all();
    return err::Ok;
}

Rc PostEventSem(HEv h) {
    auto s = FindSem(h);
    if (!s) return err::InvalidHandle;
    std::lock_guard lock(s->mutex);
    if (s->closed) return err::InvalidHandle;
    if (s->postCount != UINT32_MAX) ++s->postCount;
    ++s->generation;
    if (s->posted) return err::AlreadyPosted;
    s->posted = true;
    s->changed.notify_all();
    return err::Ok;
}

Rc WaitEventSem(HEv h, std::uint32_t timeoutMs) {
    auto s = FindSem(h);
    if (!s) return err::InvalidHandle;
    std::unique_lock lock(s->mutex);
    const std::uint64_t seen = s->generation;
    auto released = [&] { return s->closed || s->posted || s->generation != seen; };
    ++s->waiting;
    bool timedOut = false;
    if (timeoutMs == kWaitForever)
        s->changed.wait(lock, released);
    else
        timedOut = !s->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), released);
    --s->waiting;
    if (timedOut) return err::Timeout;
    return s->closed ? err::InvalidHandle : err::Ok;
}

Rc ResetEventSem(HEv h, std::uint32_t& postCount) {
    auto s = FindSem(h);
    if (!s) return err::InvalidHandle;
    std::lock_guard lock(s->mutex);
    if (s->closed) return err::InvalidHandle;
    postCount = s->postCount;
    if (!s->posted) return err::AlreadyReset;
    s->posted = false;
    s->postCount = 0;
    return err::Ok;
}

Rc QueryEventSem(HEv h, std::uint32_t& postCount, std::uint32_t& waiting) {
    auto s = FindSem(h);
    if (!s) return err::InvalidHandle;
    std::lock_guard lock(s->mutex);
    if (s->closed) return err::InvalidHandle;
    postCount = s->postCount;
    waiting = s->waiting;
    return err::Ok;
}

}  // namespace krn
