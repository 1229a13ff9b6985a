// The VYR programs' folder, beside the running host tool's bin/ (see programdir.h).
#include "tools/mkkit/programdir.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace mkkit {

// Finds the folder of VYR programs from the running executable's path: two parent steps drop the
// file name and its bin/, and the first candidate that exists as a directory wins.
std::vector<std::string> ProgramDirectoryCandidates(const std::string& self) {
    const fs::path prefix = fs::path(self).parent_path().parent_path();
    return {(prefix / BRENVIK_PROGRAM_FOLDER).string(), (prefix / BRENVIK_INSTALLED_PROGRAM_FOLDER).string()};
}

std::string ProgramDirectoryFor(const std::string& self) {
    const std::vector<std::string> candidates = ProgramDirectoryCandidates(self);
    for (const std::string& dir : candidates) {
        // With an error code, a candidate that cannot be examined counts as absent instead of
        // throwing.
        std::error_code ec;
        if (fs::is_directory(dir, ec)) return dir;
    }
    return candidates.front();
}

std::string BuildProgramDirectory() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read there is no prefix to build candidates from.
    if (ec) return BRENVIK_PROGRAM_FOLDER;
    return ProgramDirectoryFor(self.string());
}

}  // namespace mkkit
