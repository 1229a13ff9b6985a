// Files with no name that a process holds open (the kernel's CreateUnnamed), seen through the
// host's /proc, for tests that must catch a writer in the middle of a file.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace brv::test {

// Whether process `pid` holds a file with no name of at least `atLeast` bytes in the host
// directory `dir` (the host shows such a descriptor as "DIR/#INODE (deleted)").
inline bool HoldsUnnamedFile(pid_t pid, const std::string& dir, std::uint64_t atLeast = 0) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code e2;
        const std::string target = fs::read_symlink(e.path(), e2).string();
        if (e2 || !target.starts_with(dir + "/#") || !target.ends_with(" (deleted)")) continue;
        const std::uint64_t size = fs::file_size(e.path(), e2);   // the open file itself
        if (!e2 && size >= atLeast) return true;
    }
    return false;
}

}  // namespace brv::test
