// Host files of the kit builder, written beside their place and renamed in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "tools/mkkit/mkkit.h"

namespace fs = std::filesystem;

namespace mkkit {

bool WriteHostFile(const std::string& path, std::string_view data, bool executable, std::time_t time,
                   std::string& error) {
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (ec) {
        error = "cannot make the directory " + p.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::string tmp = path + ".mkkit-part";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, executable ? 0755 : 0644);
    if (fd < 0) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        return false;
    }
    const char* at = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error = "cannot write " + tmp + ": " + std::strerror(errno);
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    if (executable) ::fchmod(fd, 0755);
    if (time) {
        struct timespec ts[2];
        ts[0].tv_sec = ts[1].tv_sec = time;
        ts[0].tv_nsec = ts[1].tv_nsec = 0;
        ::futimens(fd, ts);
    }
    if (::close(fd) != 0) {
        error = "cannot write " + tmp + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        error = "cannot put " + path + " in place: " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

void StampDirectories(const std::string& root, std::time_t time) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = time;
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::utimensat(AT_FDCWD, it->path().c_str(), ts, 0);
    ::utimensat(AT_FDCWD, root.c_str(), ts, 0);
}

}  // namespace mkkit
