// Share modes across processes, with open-file-description locks on reserved byte ranges far
// beyond any real data. Each open holds shared locks on the bytes that state what it does
// (open, reads, writes, denies reading, denies writing); a new open tests the bytes that it
// conflicts with. A whole-file flock serialises test and take between processes.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>


#include "platform/kernel/sharing.h"

#include <cerrno>

#include "platform/kernel/filemodes.h"

namespace krn::internal {

namespace {
constexpr off_t kBase = static_cast<off_t>(1) << 62;
// Ordered so that the common opens state and test a single run each (reading denying writes:
// states 0-2, tests 3-4; reading and writing denying both: states 0-4, tests 1-4).
enum : off_t { kOpenByte = 0, kReads = 1, kDeniesWrite = 2, kWrites = 3, kDeniesRead = 4 };
constexpr off_t kLastByte = kDeniesRead;

// Whether another open holds any of the bytes `first` .. `first + count - 1`.
bool Held(int fd, off_t first, off_t count = 1) {
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase + first;
    fl.l_len = count;
    if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
    return fl.l_type != F_UNLCK;
}

bool Take(int fd, off_t first, off_t count = 1) {
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kBase + first;
    fl.l_len = count;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Bytes as a mask (bit n: byte n), tested or taken a run of neighbouring bytes a call.
using ByteSet = unsigned;
template <typename Act>
bool EachRun(ByteSet bytes, Act&& act) {
    for (off_t b = 0; b <= kLastByte;) {
        if (!(bytes >> b & 1)) {
            ++b;
            continue;
        }
        off_t end = b;
        while (end <= kLastByte && (bytes >> end & 1)) ++end;
        if (act(b, end - b)) return true;
        b = end;
    }
    return false;
}

struct Gate {
    int fd;
    explicit Gate(int f) : fd(f) {
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~Gate() { ::flock(fd, LOCK_UN); }
};

}  // namespace

Rc AcquireShare(int fd, std::uint32_t access, std::uint32_t share) {
    bool reads = access == mode::ReadOnly || access == mode::ReadWrite;
    bool writes = access == mode::WriteOnly || access == mode::ReadWrite;
    bool deniesRead = share == mode::DenyRead || share == mode::DenyReadWrite;
    bool deniesWrite = share == mode::DenyWrite || share == mode::DenyReadWrite;
    // What conflicts with this open, and what it states.
    ByteSet conflicts = (reads ? 1u << kDeniesRead : 0) | (writes ? 1u << kDeniesWrite : 0) |
                        (deniesRead ? 1u << kReads : 0) | (deniesWrite ? 1u << kWrites : 0);
    ByteSet states = 1u << kOpenByte | (reads ? 1u << kReads : 0) | (writes ? 1u << kWrites : 0) |
                     (deniesRead ? 1u << kDeniesRead : 0) | (deniesWrite ? 1u << kDeniesWrite : 0);
    Gate gate(fd);
    if (EachRun(conflicts, [&](off_t first, off_t count) { return Held(fd, first, count); }))
        return err::SharingViolation;
    // A descriptor that cannot take read locks (opened write-only on the host) shares freely:
    // the first refusal ends the taking.
    EachRun(states, [&](off_t first, off_t count) { return !Take(fd, first, count); });
    return err::Ok;
}

Rc CheckNotOpen(int fd) {
    Gate gate(fd);
    return Held(fd, kOpenByte) ? err::SharingViolation : err::Ok;
}

Rc CheckWritable(int fd) {
    Gate gate(fd);
    return Held(fd, kDeniesWrite) ? err::SharingViolation : err::Ok;
}

}  // namespace krn::internal
