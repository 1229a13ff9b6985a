/*
 * Runs a program to its end and answers its exit status. The child gets an environment merged from
 * this one and the options, and its standard streams on /dev/null or a file. When peak memory is
 * asked for, a helper goes in front of the command, and its figure comes back over a pipe that is
 * read once the child has ended.
 */
#include "bench/support/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

extern char** environ;

namespace brv::bench {

namespace {

// The program that measures a run's peak memory (see peak_helper.cpp), beside the benchmarks.
std::string PeakHelper() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the bare name is left to the PATH search of posix_spawnp.
    return ec ? std::string("bench_peak_rss") : (self.parent_path() / "bench_peak_rss").string();
}

}  // namespace

int Run(const std::vector<std::string>& commandArgs, const RunOptions& options) {
    // The peak memory is told by a small program in between, on descriptor 3 of a pipe.
    std::vector<std::string> args = commandArgs;
    int peak[2] = {-1, -1};
    if (options.maxRssKb) {
        // Close-on-exec keeps the pipe's own ends out of the program; the helper is to inherit
        // descriptor 3, set up below.
        if (::pipe2(peak, O_CLOEXEC) != 0) return -1;
        args.insert(args.begin(), PeakHelper());
    }
    // This environment, less the variables `options.env` sets, then those.
    std::vector<std::string> env;
    auto setHere = [&](std::string_view var) {
        for (const auto& add : options.env) {
            auto eq = add.find('=');
            // The '=' is part of the comparison, so that PATH=/x replaces PATH but leaves a
            // variable named PATHS alone.
            if (eq != std::string::npos && var.compare(0, eq + 1, add, 0, eq + 1) == 0) return true;
        }
        return false;
    };
    for (char** e = environ; *e; ++e)
        if (!setHere(*e)) env.emplace_back(*e);
    env.insert(env.end(), options.env.begin(), options.env.end());
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, options.stdoutFile.empty() ? "/dev/null" : options.stdoutFile.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    if (options.maxRssKb) posix_spawn_file_actions_adddup2(&fa, peak[1], 3);
    std::vector<char*> argv, envp;
    // These pointers reach into `args` and `env`, so neither may change until the spawn has
    // returned.
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    int e = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    // While this process held the write end, the read below would never meet the end of the pipe
    // if the helper wrote nothing.
    if (peak[1] >= 0) ::close(peak[1]);
    if (e != 0) {
        if (peak[0] >= 0) ::close(peak[0]);
        return -1;
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    if (options.maxRssKb) {
        // Zeroed and read one byte short, so the text is terminated for atol.
        char text[32] = {};
        ssize_t n = 0;
        while ((n = ::read(peak[0], text, sizeof text - 1)) < 0 && errno == EINTR) {
        }
        ::close(peak[0]);
        *options.maxRssKb = n > 0 ? std::atol(text) : 0;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Run(const std::vector<std::string>& args, const std::string& stdoutFile) {
    RunOptions o;
    o.stdoutFile = stdoutFile;
    return Run(args, o);
}

}  // namespace brv::bench
