// Whole-file reads and the exception guard of the host tools. The file is opened without
// waiting (a FIFO with no writer would block an ordinary open) and checked to be a regular
// file before a byte is read.
#include "tools/hostio/hostio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace hostio {

// Opens the path, checks what kind of file it is and how large, then reads it to the end through
// that same descriptor, so the checks describe the very file whose bytes are taken. Failures go
// through one lambda that names the path and empties the data, so a false answer does not come
// with part of a file. Main wraps a tool's work and turns an exception into one line on standard
// error.
bool ReadFile(const std::string& path, std::string& data, std::string& error, std::uint64_t limit) {
    data.clear();
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        data.clear();
        return false;
    };
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT) return fail("no such file");
        if (errno == EACCES) return fail("cannot be read: permission denied");
        return fail(std::string("cannot be read: ") + std::strerror(errno));
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so the fstat error is saved before the descriptor is
        // released.
        int e = errno;
        ::close(fd);
        return fail(std::string("cannot be read: ") + std::strerror(e));
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return fail("is a directory, not a file");
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("is not a regular file");
    }
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        ::close(fd);
        return fail("is too large (" + std::to_string(st.st_size) + " bytes, at most " + std::to_string(limit) + ")");
    }
    // Running out of memory in reserve or append would otherwise leave with the descriptor still
    // open.
    try {
        data.reserve(static_cast<std::size_t>(st.st_size));
        char buffer[64 * 1024];
        for (;;) {
            ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                int e = errno;
                ::close(fd);
                return fail(std::string("cannot be read: ") + std::strerror(e));
            }
            if (n == 0) break;
            // The file can grow after fstat, so the limit is checked again: 90 bytes held and 20
            // read exceed a limit of 100.
            if (data.size() + static_cast<std::size_t>(n) > limit) {
                ::close(fd);
                return fail("is too large (more than " + std::to_string(limit) + " bytes)");
            }
            data.append(buffer, static_cast<std::size_t>(n));
        }
    } catch (const std::bad_alloc&) {
        ::close(fd);
        return fail("is too large to hold in memory");
    }
    ::close(fd);
    return true;
}

int Main(const char* tool, const std::function<int()>& body) {
    // std::bad_alloc derives from std::exception, so its handler has to come first to be reached.
    try {
        return body();
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: not enough memory\n", tool);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", tool, e.what());
    } catch (...) {
        std::fprintf(stderr, "%s: stopped by an unexpected error\n", tool);
    }
    return 1;
}

}  // namespace hostio
