#include "bench/support/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <string_view>

extern char** environ;

namespace brv::bench {

int Run(const std::vector<std::string>& args, const RunOptions& options) {
    // This environment, less the variables `options.env` sets, then those.
    std::vector<std::string> env;
    auto setHere = [&](std::string_view var) {
        for (const auto& add : options.env) {
            auto eq = add.find('=');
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
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    int e = posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    if (e != 0) return -1;
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0)
        if (errno != EINTR) return -1;
    if (options.maxRssKb) *options.maxRssKb = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int Run(const std::vector<std::string>& args, const std::string& stdoutFile) {
    RunOptions o;
    o.stdoutFile = stdoutFile;
    return Run(args, o);
}

}  // namespace brv::bench
