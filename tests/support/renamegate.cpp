// The rename gate: a seccomp filter that sends every rename to a listener in the test, which
// lets it go on or kills its process. See renamegate.h.
#include "tests/support/renamegate.h"

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/support/installrun.h"
#include "tests/support/waits.h"

namespace brv::test {

namespace {

#if defined(__x86_64__)
// The filter checks this before the call number, because the same number means different calls on
// different architectures.
constexpr unsigned kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kArch = AUDIT_ARCH_AARCH64;
#else
constexpr unsigned kArch = 0;   // no filter: Attach fails
#endif

// The path a rename names as its new name: (directory descriptor, path address).
struct NewName {
    int dirFd;
    std::uint64_t address;
};

// False for a call that is no rename; Answer then lets it go on. The plain rename carries no
// directory descriptor, so a relative new name starts at the caller's working directory, which
// AT_FDCWD stands for.
bool NewNameOf(const seccomp_data& d, NewName& out) {
#ifdef SYS_rename
    if (d.nr == SYS_rename) {
        out = {AT_FDCWD, d.args[1]};
        return true;
    }
#endif
    if (d.nr == SYS_renameat || d.nr == SYS_renameat2) {
        // Arguments arrive as 64-bit values; the cast keeps the low 32 bits, so a negative
        // AT_FDCWD comes out as itself.
        out = {static_cast<int>(d.args[2]), d.args[3]};
        return true;
    }
    return false;
}

// A string of another process, read through its memory file up to the end of each page.
bool ReadString(pid_t pid, std::uint64_t address, std::string& out) {
    const int mem = ::open(("/proc/" + std::to_string(pid) + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
    if (mem < 0) return false;
    out.clear();
    bool ended = false;
    while (!ended && out.size() < PATH_MAX) {
        char buf[4096];
        // No read crosses a page boundary, so a string that ends just before an unmapped page is
        // still read whole. At address 8176, 8176 % 4096 is 4080, so 16 bytes are read and the
        // next round starts at 8192.
        const std::size_t inPage = 4096 - (address % 4096);
        const ssize_t n = ::pread(mem, buf, inPage, static_cast<off_t>(address));
        if (n <= 0) break;
        const void* nul = std::memchr(buf, 0, static_cast<std::size_t>(n));
        const std::size_t take = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - buf) : static_cast<std::size_t>(n);
        out.append(buf, take);
        ended = nul != nullptr;
        address += static_cast<std::uint64_t>(n);
    }
    ::close(mem);
    // False when a read failed or no terminator came before the size limit; `out` may then hold
    // part of a string.
    return ended;
}

// The host path a rename of thread `pid` renames to.
std::string TargetOf(pid_t pid, const NewName& name) {
    std::string path;
    // An empty answer means the target is unknown, and Answer lets such a rename go on without
    // asking Decide.
    if (!ReadString(pid, name.address, path) || path.empty()) return "";
    if (path[0] == '/') return path;
    const std::string proc = "/proc/" + std::to_string(pid);
    std::error_code ec;
    const std::filesystem::path dir =
        std::filesystem::read_symlink(name.dirFd == AT_FDCWD ? proc + "/cwd" : proc + "/fd/" + std::to_string(name.dirFd), ec);
    return ec ? "" : (dir / path).string();
}

// The process a thread belongs to (a thread's own id names no process to kill).
pid_t ProcessOfThread(pid_t tid) {
    std::ifstream in("/proc/" + std::to_string(tid) + "/status");
    // A line such as "Tgid:\t4711" gives 4711, since stol skips the tab. If the status cannot be
    // read, the thread's own id is the answer.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("Tgid:")) return static_cast<pid_t>(std::stol(line.substr(5)));
    return tid;
}

}  // namespace

RenameGate::RenameGate(std::string hostFile, int letThrough, std::function<bool()> counts)
    : letThrough_(letThrough), counts_(std::move(counts)) {
    std::error_code ec;
    file_ = std::filesystem::weakly_canonical(hostFile, ec).string();
    // Made here, before the fork, so that the child inherits its end. Close-on-exec keeps both
    // pairs out of the program it then executes. A failed pair is left at -1, which Attach and the
    // destructor test for.
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel_) != 0) channel_[0] = channel_[1] = -1;
    if (::pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
}

RenameGate::~RenameGate() {
    // The answering thread polls stop_[0], so it must be joined before the descriptors are closed.
    Stop();
    for (int fd : {channel_[0], channel_[1], stop_[0], stop_[1]})
        if (fd >= 0) ::close(fd);
}

void RenameGate::InChild() {
    int listener = -1;
    if (kArch != 0 && channel_[1] >= 0) {
        // Jump offsets count the instructions skipped. The three rename tests skip 3, 2 and 1, so
        // each lands on the last line, which notifies the listener. Where SYS_rename does not
        // exist, renameat is tested twice to keep these offsets right. Adding or removing a line
        // means counting them again.
        sock_filter code[] = {
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
#ifdef SYS_rename
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_rename, 3, 0),
#else
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 3, 0),
#endif
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat, 2, 0),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_renameat2, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF),
        };
        sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
        // Without this flag the kernel refuses a filter from a process that lacks CAP_SYS_ADMIN.
        if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0)
            listener = static_cast<int>(
                ::syscall(SYS_seccomp, SECCOMP_SET_MODE_FILTER, SECCOMP_FILTER_FLAG_NEW_LISTENER, &program));
    }
    // One message either way, with the listener attached when there is one.
    char byte = listener >= 0 ? 1 : 0;
    // The byte tells Attach whether a listener comes with it: 0 makes Attach fail at once instead
    // of waiting out its limit.
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    if (listener >= 0) {
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        cmsghdr* c = CMSG_FIRSTHDR(&msg);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(c), &listener, sizeof(int));
    }
    if (channel_[1] >= 0) (void)::sendmsg(channel_[1], &msg, MSG_NOSIGNAL);
    // The message carries its own reference to the listener, so the parent's copy stays usable.
    if (listener >= 0) ::close(listener);
}

bool RenameGate::Attach(pid_t child) {
    if (child <= 0 || channel_[0] < 0 || stop_[0] < 0) return false;
    if (!WaitReadable(channel_[0], kWaitLimit)) return false;
    char byte = 0;
    iovec iov{&byte, 1};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    msghdr msg{};
    msg.msg_iov = &iov;
    msg.msg_iovlen = 1;
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    if (::recvmsg(channel_[0], &msg, MSG_CMSG_CLOEXEC) != 1 || byte != 1) return false;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    if (!c || c->cmsg_type != SCM_RIGHTS) return false;
    int listener = -1;
    std::memcpy(&listener, CMSG_DATA(c), sizeof(int));
    // The thread owns the listener from here and closes it when Answer returns. A rename made
    // before the thread runs simply waits in the kernel.
    answering_ = std::thread([this, listener] {
        Answer(listener);
        ::close(listener);
    });
    return true;
}

void RenameGate::Stop() {
    if (!answering_.joinable()) return;
    // Nobody reads this byte back, so stop_[0] stays readable and a gate serves for one Attach.
    const char byte = 0;
    (void)!::write(stop_[1], &byte, 1);
    answering_.join();
}

std::string RenameGate::FileAtKill() const {
    std::lock_guard lock(mu_);
    return atKill_;
}

void RenameGate::Answer(int listener) {
    for (;;) {
        pollfd fds[2] = {{listener, POLLIN, 0}, {stop_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Looked at before the listener, so a stop wins over a waiting rename, which then fails
        // when the listener closes.
        if (fds[1].revents) return;
        if (fds[0].revents & (POLLHUP | POLLERR)) return;   // every process under the filter ended
        if (!(fds[0].revents & POLLIN)) continue;
        // The kernel demands a zeroed structure, hence a fresh one each round.
        seccomp_notif request{};
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &request) != 0) continue;   // its thread was killed meanwhile
        NewName name{};
        const pid_t pid = static_cast<pid_t>(request.pid);
        std::string target = NewNameOf(request.data, name) ? TargetOf(pid, name) : "";
        // The path was read while the thread waited: it is still the one the call names.
        if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &request.id) != 0) continue;
        if (!target.empty() && !Decide(pid, target)) continue;   // killed: no answer to give
        seccomp_notif_resp response{};
        response.id = request.id;
        // The kernel carries out the call itself with its own arguments; the error and value
        // fields must stay 0 with this flag.
        response.flags = SECCOMP_USER_NOTIF_FLAG_CONTINUE;
        (void)::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &response);
    }
}

bool RenameGate::Decide(pid_t pid, const std::string& target) {
    // The target is compared as text with the canonical path from the constructor. `counts_` runs
    // on the answering thread, for matching renames before the kill.
    if (fired_ || target != file_ || (counts_ && !counts_())) return true;
    // With letThrough_ 3, passed_ goes from 0 to 3 over three renames, and the fourth falls
    // through to the kill.
    if (passed_ < letThrough_) {
        ++passed_;
        return true;
    }
    {
        std::lock_guard lock(mu_);
        // Read while the renaming thread still waits, so this is the content its rename would have
        // replaced.
        atKill_ = ReadHost(file_);
    }
    // Set after atKill_ and before the kill, so whoever sees Fired() true, or the process dead,
    // finds FileAtKill() filled in.
    fired_ = true;
    ::kill(ProcessOfThread(pid), SIGKILL);
    return false;
}

}  // namespace brv::test
