// Temporary files for programs that write several files and put them in place together (the
// unpack utility): the kernel's own temporary names, hidden from searches and removed once
// their writer has ended.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kernel/atomicfile.h"
#include "platform/kernel/internal.h"
#include "platform/kernel/paths.h"

namespace krn {

using namespace internal;

namespace internal {

Rc RefuseTemporaryName(const ResolvedPath& r) {
    return host::IsTempName(PathName(r.vyrPath)) ? err::InvalidName : err::Ok;
}

}  // namespace internal

Rc CreateTemporary(std::string_view target, std::uint32_t attributes, HFile& h, std::string& path) {
    h = kNoFile;
    path.clear();
    ResolvedPath r;
    if (Rc rc = ResolvePath(target, r)) return rc;
    if (r.isRoot) return err::AccessDenied;
    // A fresh temporary name beside the target, once the leftovers of ended writers are gone.
    const std::string hostTemp = host::TempBeside(r.hostPath);
    const int fd = ::open(hostTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return FromErrno(errno);
    if (Rc rc = AcquireShare(fd, mode::WriteOnly, mode::DenyReadWrite)) {
        ::close(fd);
        ::unlink(hostTemp.c_str());
        return rc;
    }
    WriteAttributesFd(fd, (attributes & ~attr::Directory) | attr::Archive);
    HandleInfo info;
    info.kernelFile = true;
    info.drive = r.drive;
    info.access = mode::WriteOnly;
    RegisterHandle(fd, info);
    h = fd;
    std::string dir(PathDirectory(r.vyrPath));
    path = dir + (dir.back() == '\\' ? "" : "\\") + hostTemp.substr(hostTemp.rfind('/') + 1);
    return err::Ok;
}

}  // namespace krn
