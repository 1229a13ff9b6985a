// A program with an exit list, for the exit-list tests, which run it as a child process and
// look at how it ended. Each exit routine appends a line "NAME REASON" to the file named by the
// second argument. The first argument says how the program ends:
//
//   return         main returns 3
//   thread         a second thread calls ExitProcess(7) while main waits
//   signal         prints "ready" and waits for a signal
//   race           a second thread calls ExitProcess(5); the first routine to run prints
//                  "running" and lingers, so that the test can send SIGTERM meanwhile
//   remove         three routines added, the middle one removed; main returns 0
//   stuck          prints "ready" and waits for a signal; the first routine to run then prints
//                  "running" and waits for ever, as a notice nobody answers would
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/kernel/exitlist.h"
#include "platform/kernel/threads.h"

namespace {

const char* g_log = nullptr;
bool g_linger = false;
bool g_stuck = false;

[[noreturn]] void WaitForever();

void Note(const char* name, std::uint32_t reason) {
    int fd = ::open(g_log, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::string line = std::string(name) + " " + std::to_string(reason) + "\n";
    (void)!::write(fd, line.data(), line.size());
    ::close(fd);
}

void RoutineA(std::uint32_t reason) { Note("A", reason); }
void RoutineB(std::uint32_t reason) { Note("B", reason); }
void RoutineC(std::uint32_t reason) {
    Note("C", reason);
    if (g_linger) {
        std::printf("running\n");
        std::fflush(stdout);
        krn::SleepMs(1500);
    }
    if (g_stuck) {
        std::printf("running\n");
        std::fflush(stdout);
        WaitForever();
    }
}

void EndFromThread(void* code) { krn::ExitProcess(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(code))); }

[[noreturn]] void WaitForever() {
    krn::HEv never;
    krn::CreateEventSem(never);
    for (;;) krn::WaitEventSem(never, krn::kWaitForever);
}

}  // namespace

int main(int argc, char** argv) {
    krn::InitExitList();
    if (argc < 3) return 100;
    std::string mode = argv[1];
    g_log = argv[2];
    krn::AddExitRoutine(RoutineA);
    krn::AddExitRoutine(RoutineB);
    if (mode == "return") return 3;
    if (mode == "remove") {
        krn::AddExitRoutine(RoutineC);
        krn::AddExitRoutine(RoutineA);   // already there: stays where it was, runs once
        return krn::RemoveExitRoutine(RoutineB) == krn::err::Ok ? 0 : 101;
    }
    if (mode == "thread" || mode == "race") {
        if (mode == "race") {
            g_linger = true;
            krn::AddExitRoutine(RoutineC);
        }
        krn::Tid tid;
        void* code = reinterpret_cast<void*>(static_cast<std::uintptr_t>(mode == "race" ? 5 : 7));
        if (krn::CreateThread(EndFromThread, code, 0, tid) != krn::err::Ok) return 102;
        WaitForever();
    }
    if (mode == "stuck") {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);   // a test that gives up on it leaves no stray process
        g_stuck = true;
        krn::AddExitRoutine(RoutineC);
    }
    if (mode == "signal" || mode == "stuck") {
        std::printf("ready\n");
        std::fflush(stdout);
        WaitForever();
    }
    return 100;
}
