// A small host program that the process tests start as a VYR program (copied onto a test
// machine as C:\ECHO.EXE). Its first argument says what to do; it uses no kernel services, so
// it shows exactly what the spawn gave it.
//
//   args                 prints "[i]=argument" for every argument, argument 0 included
//   out TEXT ERR         writes TEXT to standard output and ERR to standard error
//   exit N               ends with exit code N
//   env NAME             prints the value of an environment variable ("(unset)" when absent)
//   cwd                  prints the host current directory
//   fds                  prints every open descriptor above 2, one a line
//   sigmask              prints "blocked" or "unblocked" for SIGTERM, and its disposition
//   cat                  copies standard input to standard output
//   wait                 prints "ready" and sleeps until ended
//   ignoreterm           ignores SIGTERM, prints "ready" and sleeps until ended
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "args") {
        for (int i = 0; i < argc; ++i) std::printf("[%d]=%s\n", i, argv[i]);
    } else if (mode == "out" && argc > 3) {
        std::fprintf(stdout, "%s\n", argv[2]);
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", argv[3]);
    } else if (mode == "exit" && argc > 2) {
        return std::atoi(argv[2]);
    } else if (mode == "env" && argc > 2) {
        const char* v = std::getenv(argv[2]);
        std::printf("%s\n", v ? v : "(unset)");
    } else if (mode == "cwd") {
        char buf[4096];
        std::printf("%s\n", ::getcwd(buf, sizeof buf) ? buf : "(none)");
    } else if (mode == "fds") {
        DIR* d = ::opendir("/proc/self/fd");
        if (!d) return 2;
        int self = ::dirfd(d);
        while (dirent* e = ::readdir(d)) {
            if (e->d_name[0] == '.') continue;
            int fd = std::atoi(e->d_name);
            if (fd > 2 && fd != self) std::printf("%d\n", fd);
        }
        ::closedir(d);
    } else if (mode == "sigmask") {
        sigset_t cur;
        ::sigprocmask(SIG_BLOCK, nullptr, &cur);
        struct sigaction sa;
        ::sigaction(SIGTERM, nullptr, &sa);
        std::printf("%s %s\n", sigismember(&cur, SIGTERM) ? "blocked" : "unblocked",
                    sa.sa_handler == SIG_DFL ? "default" : "changed");
    } else if (mode == "cat") {
        char buf[4096];
        ssize_t n;
        while ((n = ::read(0, buf, sizeof buf)) > 0)
            if (::write(1, buf, static_cast<std::size_t>(n)) != n) return 3;
    } else if (mode == "wait" || mode == "ignoreterm") {
        if (mode == "ignoreterm") ::signal(SIGTERM, SIG_IGN);
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;) ::pause();
    } else {
        std::fprintf(stderr, "child_helper: unknown mode '%s'\n", mode.c_str());
        return 100;
    }
    return 0;
}
