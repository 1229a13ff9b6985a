// Starts a program and tells the largest resident size of it and of the children it waited
// for, on descriptor 3, then ends with the program's status.
//
//   bench_peak_rss PROGRAM ARGS...
//
// A benchmark cannot ask wait4 for this itself: a process keeps, across exec, the high-water
// mark of the memory it was started in, and a program spawned straight from a benchmark starts
// in the benchmark's own (tens of MB). Started from this small program, it starts in this one's.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_peak_rss PROGRAM ARGS...\n");
        return 2;
    }
    const pid_t pid = ::fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        ::close(3);
        ::execvp(argv[1], argv + 1);
        std::_Exit(127);
    }
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return 2;
    dprintf(3, "%ld\n", usage.ru_maxrss);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}
