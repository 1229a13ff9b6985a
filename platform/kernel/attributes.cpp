// File attributes kept in the extended attribute user.DOSATTRIB as the text "0x%x". The rule
// it keeps: an object the resolver found is read and changed through its directory's handle
// or its own, never through a host path that could lead elsewhere meanwhile.
#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel/attributes.h"

#include "platform/kernel/filemodes.h"

namespace krn::internal {

namespace {
// Turns a file's attribute bits into short hexadecimal text and back, storing it with the host
// file. Readers fetch the raw text by path or descriptor and hand it, with the caller's stat
// result, to one parser; writers format the text the same way for both routes. The directory bit
// comes from stat on reading, whatever the text says.
constexpr const char* kAttrName = "user.DOSATTRIB";
constexpr std::uint32_t kKept = attr::ReadOnly | attr::Hidden | attr::System | attr::Archive;

std::uint32_t Parse(const char* buf, ssize_t n, const struct stat& st) {
    bool dir = S_ISDIR(st.st_mode);
    std::uint32_t fallback = dir ? attr::Directory : attr::Archive;
    // A failed getxattr gives n = -1 and lands here too, so a file without the attribute gets the
    // fallback. The upper limit leaves room in text for the terminator, which the stored value
    // lacks.
    if (n <= 2 || n >= 32 || buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return fallback;
    char text[32];
    std::memcpy(text, buf, static_cast<std::size_t>(n));
    text[n] = 0;
    char* end = nullptr;
    unsigned long v = std::strtoul(text + 2, &end, 16);
    if (end == text + 2) return fallback;
    // For "0x21", n is 4 and the digits "21" parse to 33 before the mask drops bits outside kKept.
    return (static_cast<std::uint32_t>(v) & kKept) | (dir ? attr::Directory : 0);
}

void Format(std::uint32_t attributes, bool dir, char* out, std::size_t size) {
    std::uint32_t v = (attributes & kKept) | (dir ? attr::Directory : 0);
    std::snprintf(out, size, "0x%x", v);
}
}  // namespace

std::uint32_t ReadAttributesFd(int fd, const struct stat& st) {
    char buf[32];
    ssize_t n = ::fgetxattr(fd, kAttrName, buf, sizeof buf);
    return Parse(buf, n, st);
}

namespace {
// The name `name` in the directory open as `dirFd` (any kind of handle), as the host's own
// view of the handle spells it: reached through the handle, and a link in its place is not
// followed by the l*xattr calls.
std::string AtHandle(int dirFd, const char* name) {
    std::string p = "/proc/self/fd/" + std::to_string(dirFd);
    if (name && *name) {
        p += '/';
        p += name;
    }
    return p;
}
}  // namespace

// Whether the host shows its own view of descriptors (/proc); without it the object is
// opened through the directory's handle instead, where its owner may read it.
bool HandlesShown() {
    static const bool shown = ::access("/proc/self/fd", F_OK) == 0;
    return shown;
}

int OpenAt(int dirFd, const char* name) {
    return ::openat(dirFd, name && *name ? name : ".", O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
}

std::uint32_t ReadAttributesAt(int dirFd, const char* name, const struct stat& st) {
    char buf[32];
    ssize_t n = -1;
    if (HandlesShown()) {
        n = ::lgetxattr(AtHandle(dirFd, name).c_str(), kAttrName, buf, sizeof buf);
    } else if (const int fd = OpenAt(dirFd, name); fd >= 0) {
        n = ::fgetxattr(fd, kAttrName, buf, sizeof buf);
        ::close(fd);
    }
    return Parse(buf, n, st);
}

bool WriteAttributesAt(int dirFd, const char* name, std::uint32_t attributes, const struct stat& st) {
    char text[32];
    Format(attributes, S_ISDIR(st.st_mode), text, sizeof text);
    if (HandlesShown()) return ::lsetxattr(AtHandle(dirFd, name).c_str(), kAttrName, text, std::strlen(text), 0) == 0;
    const int fd = OpenAt(dirFd, name);
    if (fd < 0) return false;
    const bool ok = ::fsetxattr(fd, kAttrName, text, std::strlen(text), 0) == 0;
    ::close(fd);
    return ok;
}

bool WriteAttributesFd(int fd, std::uint32_t attributes, bool mayBeDirectory) {
    bool directory = false;
    // The flag saves an fstat for callers that know the descriptor is a plain file.
    if (mayBeDirectory) {
        struct stat st;
        if (::fstat(fd, &st) != 0) return false;
        directory = S_ISDIR(st.st_mode);
    }
    char text[32];
    Format(attributes, directory, text, sizeof text);
    return ::fsetxattr(fd, kAttrName, text, std::strlen(text), 0) == 0;
}

}  // namespace krn::internal
