// Host files of the kit builder, through the host writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/kernel/atomicfile.h"
#include "tools/mkkit/mkkit.h"

namespace fs = std::filesystem;

namespace mkkit {

// Writes single host files with a fixed mode and modification time, making parent directories as
// needed, and stamps whole directory trees with one time. StampDirectories must run after the last
// write below its root, because a new entry renews the time of the directory that holds it.
bool WriteHostFile(const std::string& path, std::string_view data, bool executable, std::time_t time,
                   std::string& error) {
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
    if (ec) {
        error = "cannot make the directory " + p.parent_path().string() + ": " + ec.message();
        return false;
    }
    krn::host::FileLook look;
    look.mode = executable ? 0755 : 0644;
    look.modified = time;
    if (int e = krn::host::ReplaceFile(path, data, look, krn::host::Flush::Later)) {
        error = "cannot write " + path + ": " + std::strerror(e);
        return false;
    }
    return true;
}

// Does nothing when `root` is no directory. Failures are not reported.
void StampDirectories(const std::string& root, std::time_t time) {
    struct timespec ts[2];
    ts[0].tv_sec = ts[1].tv_sec = time;
    ts[0].tv_nsec = ts[1].tv_nsec = 0;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return;
    // Symbolic links are passed over, as utimensat with flags 0 would stamp their targets.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) ::utimensat(AT_FDCWD, it->path().c_str(), ts, 0);
    ::utimensat(AT_FDCWD, root.c_str(), ts, 0);
}

}  // namespace mkkit
