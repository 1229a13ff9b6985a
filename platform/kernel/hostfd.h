// A host descriptor owned by one object and closed when it goes out of scope. Holds nothing
// else of the kernel, so that every kernel file may use it.
#pragma once
#include <unistd.h>

#include <memory>

namespace krn::internal {

struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& o) noexcept : fd(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) reset(o.release());
        return *this;
    }
    int release() {
        int f = fd;
        fd = -1;
        return f;
    }
    void reset(int f = -1) {
        if (fd >= 0) ::close(fd);
        fd = f;
    }
};

// A descriptor shared by the objects that hold it, closed with the last of them.
struct SharedFd {
    int fd = -1;
    std::shared_ptr<Fd> owner;
    SharedFd() = default;
    explicit SharedFd(Fd f) : fd(f.fd), owner(std::make_shared<Fd>(std::move(f))) {}
};

}  // namespace krn::internal
