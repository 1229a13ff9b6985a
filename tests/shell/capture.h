// Runs a command line through the shell in this process and captures what it writes to
// standard output (its own lines and those of the programs it starts).
#pragma once
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/shell/shell.h"

namespace shelltest {

struct Ran {
    int result = 0;
    std::string out;
};

inline Ran Sh(std::string_view line) {
    std::fflush(stdout);
    char name[] = "/tmp/vyrsh-out-XXXXXX";
    int fd = ::mkstemp(name);
    ::unlink(name);
    int saved = ::dup(1);
    ::dup2(fd, 1);
    Ran r;
    r.result = vyrsh::RunCommandLine(line);
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    ::lseek(fd, 0, SEEK_SET);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) r.out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return r;
}

// Standard input for the next reads of this process: `text`, then the end of input.
class FeedStdin {
public:
    explicit FeedStdin(std::string_view text) {
        int p[2];
        if (::pipe(p) != 0) std::abort();
        if (::write(p[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
        ::close(p[1]);
        saved_ = ::dup(0);
        ::dup2(p[0], 0);
        ::close(p[0]);
    }
    ~FeedStdin() {
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    FeedStdin(const FeedStdin&) = delete;
    FeedStdin& operator=(const FeedStdin&) = delete;

private:
    int saved_ = -1;
};

}  // namespace shelltest
